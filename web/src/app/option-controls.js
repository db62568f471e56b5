// The tool strip's and the colour panel's controls bound to the tool
// options: each slider applies its value and shows it in its output, once
// at start-up and again on every input; the colour input applies on every
// input; the fill-mode radios and the "Sample all layers" box on change.
import { colourFromHex } from './colour-text.js';

// The sliders: the control, its output element and text, and the option it sets.
export const SLIDER_BINDINGS = Object.freeze([
  { id: 'alpha-input', apply: (state, v) => { state.color.a = v; } },
  { id: 'size-input', out: 'size-out', unit: 'px', apply: (state, v) => { state.size = v; } },
  { id: 'hardness-input', out: 'hardness-out', unit: '%', apply: (state, v) => { state.hardness = v / 100; } },
  { id: 'flow-input', out: 'flow-out', unit: '%', apply: (state, v) => { state.flow = v / 100; } },
  { id: 'wand-tolerance', out: 'wand-tolerance-out', unit: '', apply: (state, v) => { state.wandTolerance = v; } },
  { id: 'fill-tolerance', out: 'fill-tolerance-out', unit: '', apply: (state, v) => { state.fillTolerance = v; } },
]);

export function bindOptionControls(app, root) {
  const byId = (id) => root.getElementById(id);

  for (const binding of SLIDER_BINDINGS) {
    const slider = byId(binding.id);
    if (!slider) continue;
    const out = binding.out ? byId(binding.out) : null;
    const apply = () => {
      const value = Number(slider.value);
      // A control always holds a number; anything else leaves the option alone.
      if (!Number.isFinite(value)) return;
      binding.apply(app.state, value);
      if (out) out.textContent = `${slider.value}${binding.unit}`;
    };
    apply();
    slider.addEventListener('input', apply);
  }

  const colourInput = byId('color-input');
  colourInput?.addEventListener('input', () => {
    const colour = colourFromHex(colourInput.value, app.color().a);
    if (colour) app.setColor(colour);
  });

  for (const id of ['fill-mode-contiguous', 'fill-mode-global']) {
    const radio = byId(id);
    radio?.addEventListener('change', () => {
      if (radio.checked) app.state.fillMode = radio.value;
    });
  }

  const sampleMerged = byId('wand-sample-merged');
  sampleMerged?.addEventListener('change', () => {
    app.state.wandSampleMerged = sampleMerged.checked;
  });
}
