// The side panel's "Layers" box: the layer list, top layer first, and the
// active layer's opacity and blend mode. Order changes go through the
// panel's buttons; there is no drag and drop.
import { blendModes } from '../engine/blend-modes.js';
import './layers-panel.css';

export function layerMetaText(layer) {
  const percent = `${Math.round(layer.opacity * 100)}%`;
  const mode = blendModes[layer.blendMode];
  return layer.blendMode !== 0 && mode ? `${percent} · ${mode}` : percent;
}

export class LayersPanel {
  constructor(app, doc = document, win = window) {
    this.app = app;
    this.doc = doc;
    this.win = win;
    this.list = doc.getElementById('layer-list');
    this.opacity = doc.getElementById('layer-opacity');
    this.blend = doc.getElementById('layer-blend');

    if (this.blend) {
      this.blend.replaceChildren(...blendModes.map((name, index) => {
        const option = doc.createElement('option');
        option.value = String(index);
        option.textContent = name;
        return option;
      }));
      this.blend.addEventListener('change', () => this.#setActive({ blendMode: Number(this.blend.value) }));
    }
    this.opacity?.addEventListener('input', () => this.#setActive({ opacity: Number(this.opacity.value) }));
    doc.getElementById('layer-buttons')?.addEventListener('click', (event) => {
      const button = event.target.closest?.('[data-layer-action]');
      if (button) app.layerAction(button.dataset.layerAction);
    });
    if (this.list) this.#wireList();
  }

  #setActive(properties) {
    const layer = this.app.activeLayer();
    if (layer) this.app.updateLayer(layer, properties);
    this.app.requestRender();
    this.render();
  }

  // The list's own listeners serve every row, whatever a render changes.
  #wireList() {
    const { app, list } = this;
    const layerOf = (event) => {
      const row = event.target.closest?.('[data-layer-index]');
      return row && list.contains(row) ? app.layers[Number(row.dataset.layerIndex)] ?? null : null;
    };
    list.addEventListener('click', (event) => {
      const layer = layerOf(event);
      if (!layer || event.target.matches?.('input[type="checkbox"]')) return;
      app.setActiveLayer(layer);
      this.render();
    });
    list.addEventListener('change', (event) => {
      const layer = layerOf(event);
      if (!layer || !event.target.matches?.('input[type="checkbox"]')) return;
      app.updateLayer(layer, { visible: event.target.checked });
      app.requestRender();
    });
    list.addEventListener('dblclick', (event) => {
      const layer = layerOf(event);
      if (!layer || !event.target.closest?.('.name')) return;
      const answer = this.win.prompt('Layer name', layer.name);
      if (!answer) return;
      app.updateLayer(layer, { name: answer });
      this.render();
    });
  }

  #newRow() {
    const { doc } = this;
    const row = doc.createElement('li');
    row.className = 'layer-row';

    const visible = doc.createElement('input');
    visible.type = 'checkbox';
    visible.title = 'Visible';

    const name = doc.createElement('span');
    name.className = 'name';
    name.title = 'Double-click to rename';

    const meta = doc.createElement('span');
    meta.className = 'meta';

    row.append(visible, name, meta);
    return row;
  }

  #fillRow(row, layer, index) {
    row.dataset.layerIndex = String(index);
    row.classList.toggle('active', index === this.app.activeIndex);
    const [visible, name, meta] = row.children;
    visible.checked = layer.visible;
    name.textContent = layer.name;
    meta.textContent = layerMetaText(layer);
  }

  // The rows are kept and refilled rather than replaced: the web view sends
  // a double-click only when both clicks land on the same element, and the
  // first click of one renders the panel.
  render() {
    const { app, list } = this;
    if (list) {
      const rows = [...list.children];
      const count = app.layers.length;
      for (let position = 0; position < count; position++) {
        const row = rows[position] ?? list.appendChild(this.#newRow());
        const index = count - 1 - position;
        this.#fillRow(row, app.layers[index], index);
      }
      for (const extra of rows.slice(count)) extra.remove();
    }
    const active = app.activeLayer();
    if (!active) return;
    if (this.opacity) this.opacity.value = String(active.opacity);
    if (this.blend) this.blend.value = String(active.blendMode);
  }
}
