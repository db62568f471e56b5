// The seven filters: their ids, menu category, menu text (a trailing "…"
// marks the ones that open the effect dialog) and slider parameters. The
// shaders that run them live with the effect runner, keyed by id.
const param = (key, label, min, max, step, value) =>
  Object.freeze({ key, label, min, max, step, value });

const effect = (id, category, name, params, twoPass = false) =>
  Object.freeze({ id, category, name, params: Object.freeze(params), twoPass });

export const effectCatalog = Object.freeze([
  effect('brightness-contrast', 'adjust', 'Brightness / Contrast…', [
    param('uBrightness', 'Brightness', -1, 1, 0.01, 0),
    param('uContrast', 'Contrast', 0, 3, 0.01, 1),
  ]),
  effect('hue-saturation', 'adjust', 'Hue / Saturation…', [
    param('uHue', 'Hue shift', -180, 180, 1, 0),
    param('uSaturation', 'Saturation', 0, 2, 0.01, 1),
    param('uValue', 'Lightness', 0, 2, 0.01, 1),
  ]),
  effect('gaussian-blur', 'effect', 'Gaussian Blur…', [
    param('uRadius', 'Radius (px)', 0, 64, 0.5, 8),
  ], true),
  effect('pixelate', 'effect', 'Pixelate…', [
    param('uCell', 'Cell size (px)', 2, 64, 1, 8),
  ]),
  effect('invert', 'adjust', 'Invert colours', []),
  effect('grayscale', 'adjust', 'Black and white', []),
  effect('sepia', 'adjust', 'Sepia', []),
]);
