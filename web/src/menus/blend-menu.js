// The Layers menu's blend-mode list: one entry per mode, the active layer's
// mode checked. It shows the active layer as of the last time it was built.
export function createBlendMenu(app, list, blendModes, reportFailure) {
  function choose(index) {
    const layer = app.activeLayer();
    if (!layer) return;
    if (typeof app.updateLayer !== 'function') {
      reportFailure(new Error('Changing layer properties is not available yet'));
      return;
    }
    app.updateLayer(layer, { blendMode: index });
    app.layersPanel?.render();
    app.requestRender();
  }

  return function renderBlendMenu() {
    if (!list) return;
    const active = app.activeLayer()?.blendMode;
    const doc = list.ownerDocument;
    const entries = blendModes.map((name, index) => {
      const button = doc.createElement('button');
      button.type = 'button';
      button.setAttribute('role', 'menuitemradio');
      button.setAttribute('aria-checked', String(index === active));
      button.textContent = index === active ? `✓ ${name}` : ` ${name}`;
      button.addEventListener('click', () => choose(index));
      return button;
    });
    list.replaceChildren(...entries);
  };
}
