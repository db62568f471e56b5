// Page-side helpers of the filter tests: a JavaScript reference of the
// effect formulas, run inside the editor page (app in scope) next to the
// GPU's result.
export const FILTER_PRELUDE = `
const clamp01 = (v) => Math.min(1, Math.max(0, v));
const fract = (v) => v - Math.floor(v);
const Layer = app.layers[0].constructor;
const Runner = app.effects.constructor;
const Compositor = app.compositor.constructor;
const mismatches = [];
let checked = 0;
function expectNear(label, got, want, tolerance = 1) {
  checked++;
  if (!(Math.abs(got - want) <= tolerance) && mismatches.length < 12) mismatches.push({ label, got, want });
}
function compareBytes(label, got, want, tolerance) {
  for (let i = 0; i < want.length; i++) expectNear(label + ' @' + (i >> 2) + '.' + (i & 3), got[i], want[i], tolerance);
}
function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296);
}
function randomPixels(n, seed) {
  const next = random(seed);
  const out = new Uint8Array(n * 4);
  for (let i = 0; i < n; i++) {
    const a = Math.floor(next() * 256);
    for (let c = 0; c < 3; c++) out[i * 4 + c] = Math.floor(next() * (a + 1));
    out[i * 4 + 3] = a;
  }
  return out;
}
// Straight colour adjustments from the formulas.
function rgb2hsv([r, g, b]) {
  const V = Math.max(r, g, b);
  const d = V - Math.min(r, g, b);
  const e = 1e-10;
  let H;
  if (V === r) H = (g - b) / (6 * d + e);
  else if (V === g) H = 1 / 3 + (b - r) / (6 * d + e);
  else H = 2 / 3 + (r - g) / (6 * d + e);
  return [H < 0 ? H + 1 : H, d / (V + e), V];
}
function hsv2rgb(H, S, V) {
  return [1, 2 / 3, 1 / 3].map((k) => {
    const c = clamp01(Math.abs(fract(H + k) * 6 - 3) - 1);
    return V * (1 + (c - 1) * S);
  });
}
const adjustments = {
  'brightness-contrast': (u, p) => u.map((v) => clamp01((v - 0.5) * p.uContrast + 0.5 + p.uBrightness)),
  'hue-saturation': (u, p) => {
    const [H, S, V] = rgb2hsv(u);
    return hsv2rgb(fract(H + p.uHue / 360), clamp01(S * p.uSaturation), clamp01(V * p.uValue));
  },
  invert: (u) => u.map((v) => 1 - v),
  grayscale: (u) => { const l = 0.2126 * u[0] + 0.7152 * u[1] + 0.0722 * u[2]; return [l, l, l]; },
  sepia: ([r, g, b]) => [
    0.393 * r + 0.769 * g + 0.189 * b, 0.349 * r + 0.686 * g + 0.168 * b, 0.272 * r + 0.534 * g + 0.131 * b,
  ].map(clamp01),
};
function adjustRef(id, params, src) {
  const out = new Uint8Array(src.length);
  for (let i = 0; i < src.length; i += 4) {
    const a = src[i + 3];
    if (a === 0) continue;
    const u = [src[i] / a, src[i + 1] / a, src[i + 2] / a];
    const c = adjustments[id](u, params);
    for (let k = 0; k < 3; k++) out[i + k] = Math.round(clamp01(c[k]) * a);
    out[i + 3] = a;
  }
  return out;
}
// The separable blur with the 8-bit first pass and repeated edge pixels.
function blurRef(src, w, h, R) {
  const reach = Math.ceil(R);
  const sigma = Math.max(0.4375 * R, 0.25);
  const weights = [1];
  let total = 1;
  for (let n = 1; n <= reach; n++) {
    weights[n] = Math.exp(-n * n * 0.5 / (sigma * sigma)) * clamp01(R + 1 - n);
    total += 2 * weights[n];
  }
  const pass = (img, dx, dy) => {
    const out = new Uint8Array(img.length);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) for (let c = 0; c < 4; c++) {
      let sum = 0;
      for (let n = -reach; n <= reach; n++) {
        const sx = Math.min(w - 1, Math.max(0, x + n * dx));
        const sy = Math.min(h - 1, Math.max(0, y + n * dy));
        sum += weights[Math.abs(n)] * img[(sy * w + sx) * 4 + c];
      }
      out[(y * w + x) * 4 + c] = Math.round(sum / total);
    }
    return out;
  };
  return reach === 0 ? src.slice() : pass(pass(src, 1, 0), 0, 1);
}
// One bilinear read of the premultiplied bytes at a point in pixels.
function bilinear(src, w, h, px, py, c) {
  const x0 = Math.floor(px - 0.5), y0 = Math.floor(py - 0.5);
  const fx = px - 0.5 - x0, fy = py - 0.5 - y0;
  const at = (x, y) => src[(Math.min(h - 1, Math.max(0, y)) * w + Math.min(w - 1, Math.max(0, x))) * 4 + c];
  const top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
  const bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}
function pixelateRef(src, w, h, cell) {
  const out = new Uint8Array(src.length);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
    const cx = Math.min(w - 0.5, Math.max(0.5, Math.floor(x / cell) * cell + cell / 2));
    const cy = Math.min(h - 0.5, Math.max(0.5, Math.floor(y / cell) * cell + cell / 2));
    for (let c = 0; c < 4; c++) out[(y * w + x) * 4 + c] = Math.round(bilinear(src, w, h, cx, cy, c));
  }
  return out;
}
// Runs on a compositor of its own, so the editor's document stays as it is.
const contexts = [];
function bench(w, h) {
  const compositor = new Compositor(document.createElement('canvas'), w, h);
  contexts.push(compositor);
  const runner = new Runner(compositor);
  const layer = new Layer(compositor, 'source');
  const out = compositor.makeTarget(w, h);
  return {
    compositor, runner, layer,
    apply(id, values, pixels, selection = null) {
      compositor.writePixels(layer.target, pixels);
      runner.run(layer, runner.effect(id), values, out, selection);
      return compositor.readPixels(out);
    },
  };
}
function release() {
  for (const c of contexts) { c.dispose(); c.renderer.forceContextLoss(); }
}
const report = (extra = {}) => ({ checked, mismatches, ...extra });
`;
