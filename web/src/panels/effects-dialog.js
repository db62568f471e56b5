// The effect dialog: one slider per parameter with a live preview in the
// layer, then Apply or Cancel. Effects without parameters apply at once.
//
// The previews go to the layer that was active when the dialog opened, and
// the dialog remembers what it rendered there. Automation keeps running
// while the dialog is open, so Apply checks that this layer is still in the
// document and still shows exactly that preview of its present pixels; when
// something else changed them it runs the effect again, and when the layer
// is gone nothing is applied. Slider input is previewed at most once an
// animation frame with the latest values; Apply first renders a preview
// still waiting for its frame.
import './effects-dialog.css';
import { applyEffect, commitEffect } from '../app/apply-effect.js';
import { accessLetters } from './access-letters.js';

const RESERVED_LETTERS = ['a', 'c'];
const LAYER_GONE = 'The effect was not applied because its layer is no longer in the document.';

const dialogTitle = (effect, selection) =>
  `${effect.name.replace(/…$/, '')}${selection ? ' (selection)' : ''}`;

export class EffectsDialog {
  #frame = null; // the animation frame a coalesced preview waits for
  #scope = null; // {layer, width, height}: where this dialog previews
  #shown = null; // what the last preview left in that layer

  // applyMnemonic (element, letter): marks a row's access letter; the page's
  // dialog key handling finds it through data-mnemonic.
  constructor(app, { doc = document, win = window, applyMnemonic = null } = {}) {
    this.app = app;
    this.win = win;
    this.doc = doc;
    this.applyMnemonic = applyMnemonic;
    this.dialog = doc.getElementById('effect-dialog');
    this.title = doc.getElementById('effect-title');
    this.paramsBox = doc.getElementById('effect-params');
    this.effect = null;
    this.params = {};
    this.scopeSelection = null;

    doc.getElementById('effect-cancel')?.addEventListener('click', () => this.cancel());
    doc.getElementById('effect-apply')?.addEventListener('click', () => this.apply());
    // Escape runs the same steps as Cancel instead of only closing.
    this.dialog?.addEventListener('cancel', (event) => {
      event.preventDefault();
      this.cancel();
    });
    this.paramsBox?.addEventListener('input', (event) => this.#sliderInput(event.target));
  }

  /** Opens the effect of that catalogue id (what menu entries call). */
  openEffect(id) {
    const effect = this.app.effects.effect(id);
    if (!effect) throw new Error(`Unknown effect "${id}".`);
    this.open(effect);
  }

  open(effect) {
    const app = this.app;
    const layer = app.activeLayer();
    if (!layer) return;
    if (this.effect) this.cancel();
    const selection = app.selection ?? null;
    this.scopeSelection = selection;
    this.effect = effect;
    this.params = Object.fromEntries(effect.params.map((p) => [p.key, p.value]));

    if (effect.params.length === 0) {
      this.effect = null;
      this.scopeSelection = null;
      applyEffect(app, layer, effect, {}, selection);
      app.toast(selection ? 'Effect applied inside the selection' : 'Effect applied');
      return;
    }

    this.#scope = { layer, width: app.compositor.width, height: app.compositor.height };
    this.title.textContent = dialogTitle(effect, selection);
    this.#buildRows(effect);
    if (!this.dialog.open) this.dialog.showModal();
    this.#renderPreview();
  }

  apply() {
    if (!this.effect) return;
    this.#flush();
    if (!this.effect) return; // the flushed preview failed and closed the dialog
    const { effect, scopeSelection: selection } = this;
    const { layer } = this.#scope;
    try {
      if (!this.#layerPresent()) {
        if (this.#showsOwnPreview()) layer.cancelPreview();
        this.app.requestRender();
        this.app.toast(LAYER_GONE);
      } else if (this.#previewIntact()) {
        commitEffect(this.app, layer, effect, selection);
      } else {
        applyEffect(this.app, layer, effect, this.params, selection);
      }
    } finally {
      this.#close();
    }
  }

  cancel() {
    if (!this.effect) return;
    this.#dropFrame();
    if (this.#showsOwnPreview()) this.#scope.layer.cancelPreview();
    this.app.requestRender();
    this.#close();
  }

  #buildRows(effect) {
    const doc = this.doc;
    const letters = accessLetters(effect.params.map((p) => p.label), RESERVED_LETTERS);
    this.paramsBox.replaceChildren();
    effect.params.forEach((param, i) => {
      const row = doc.createElement('label');
      row.className = 'effect-row';
      const caption = doc.createElement('span');
      caption.className = 'effect-caption';
      caption.textContent = param.label;
      const slider = doc.createElement('input');
      slider.type = 'range';
      slider.min = String(param.min);
      slider.max = String(param.max);
      slider.step = String(param.step);
      slider.value = String(param.value);
      slider.dataset.key = param.key;
      const output = doc.createElement('output');
      output.className = 'effect-value';
      output.textContent = String(param.value);
      row.append(caption, slider, output);
      this.paramsBox.append(row);
      if (letters[i]) {
        row.dataset.mnemonic = letters[i];
        this.applyMnemonic?.(row, letters[i]);
      }
    });
  }

  #sliderInput(slider) {
    const key = slider?.dataset?.key;
    if (!this.effect || !key) return;
    this.params[key] = Number(slider.value);
    const output = slider.parentElement?.querySelector('output');
    if (output) output.textContent = slider.value;
    if (this.#frame === null) {
      this.#frame = this.win.requestAnimationFrame(() => {
        this.#frame = null;
        this.#renderPreview();
      });
    }
  }

  #dropFrame() {
    if (this.#frame === null) return;
    this.win.cancelAnimationFrame(this.#frame);
    this.#frame = null;
  }

  // Renders a preview still waiting for its frame, now.
  #flush() {
    if (this.#frame === null) return;
    this.#dropFrame();
    this.#renderPreview();
  }

  #renderPreview() {
    const app = this.app;
    if (!this.effect || !this.#layerPresent()) return;
    const { layer } = this.#scope;
    try {
      app.effects.preview(layer, this.effect, this.params, this.scopeSelection);
    } catch (error) {
      layer.cancelPreview();
      app.requestRender();
      this.#close();
      app.toast(`Could not preview the effect: ${error?.message ?? error}`);
      return;
    }
    const writes = app.compositor.writes;
    this.#shown = {
      texture: layer.previewTexture,
      target: layer.previewTarget,
      previewWrites: writes.generation(layer.previewTarget.texture),
      sourceWrites: writes.generation(layer.target.texture),
    };
    app.requestRender();
  }

  // The previewed layer is still in the document, at the size it had.
  #layerPresent() {
    const scope = this.#scope;
    const { compositor, layers } = this.app;
    return Boolean(
      scope && layers.includes(scope.layer) && compositor.width === scope.width && compositor.height === scope.height,
    );
  }

  // The layer still shows the last preview, untouched since.
  #showsOwnPreview() {
    const shown = this.#shown;
    const layer = this.#scope?.layer;
    if (!shown || !layer) return false;
    return (
      layer.previewTexture === shown.texture &&
      layer.previewTarget === shown.target &&
      this.app.compositor.writes.generation(shown.target.texture) === shown.previewWrites
    );
  }

  // ... and it was made from the layer's present pixels.
  #previewIntact() {
    const layer = this.#scope.layer;
    return (
      this.#showsOwnPreview() &&
      this.app.compositor.writes.generation(layer.target.texture) === this.#shown.sourceWrites
    );
  }

  #close() {
    this.#dropFrame();
    if (this.dialog?.open) this.dialog.close();
    this.effect = null;
    this.scopeSelection = null;
    this.#scope = null;
    this.#shown = null;
  }
}
