// The twelve layer blend modes. A layer stores the list index; the project
// file stores it too, and automation accepts the name or the index.
export const blendModes = Object.freeze([
  'Normal',
  'Multiply',
  'Screen',
  'Overlay',
  'Darken',
  'Lighten',
  'Difference',
  'Additive',
  'Color Burn',
  'Color Dodge',
  'Exclusion',
  'Negation',
]);

// Per-channel blend functions B(b, s) of straight colours in 0..1, b the
// backdrop and s the layer. The blend shader implements the same table.
const channelFunctions = [
  (b, s) => s,
  (b, s) => b * s,
  (b, s) => 1 - (1 - b) * (1 - s),
  (b, s) => (b < 0.5 ? 2 * b * s : 1 - 2 * (1 - b) * (1 - s)),
  (b, s) => Math.min(b, s),
  (b, s) => Math.max(b, s),
  (b, s) => Math.abs(b - s),
  (b, s) => Math.min(b + s, 1),
  (b, s) => 1 - Math.min(1, (1 - b) / Math.max(s, 0.0001)),
  (b, s) => Math.min(1, b / Math.max(1 - s, 0.0001)),
  (b, s) => b + s - 2 * b * s,
  (b, s) => 1 - Math.abs(1 - b - s),
];

/** True for a stored value that names one of the twelve modes. */
export function isBlendModeIndex(mode) {
  return Number.isInteger(mode) && mode >= 0 && mode < blendModes.length;
}

/** The name of a stored mode; anything outside the list blends as "Normal". */
export function blendModeName(mode) {
  return isBlendModeIndex(mode) ? blendModes[mode] : blendModes[0];
}

/** B(b, s) of one channel; a mode outside the list gives s ("Normal"). */
export function blendChannel(mode, b, s) {
  const fn = isBlendModeIndex(mode) ? channelFunctions[mode] : channelFunctions[0];
  return fn(b, s);
}

/**
 * One pixel of the blend pass, as floats in 0..1: backdrop d and source s are
 * premultiplied [r, g, b, a]; the source is scaled by opacity first. Answers
 * the premultiplied result [r, g, b, a] (before the GPU clamps and rounds).
 */
export function blendPixel(d, s, opacity, mode) {
  const sa = s[3] * opacity;
  const da = d[3];
  const out = [0, 0, 0, sa + da * (1 - sa)];
  for (let c = 0; c < 3; c++) {
    const cs = sa > 0 ? (s[c] * opacity) / sa : 0;
    const cb = da > 0 ? d[c] / da : 0;
    const mixed = (1 - da) * cs + da * blendChannel(mode, cb, cs);
    out[c] = sa * mixed + da * (1 - sa) * cb;
  }
  return out;
}
