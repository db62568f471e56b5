// Bodies of the GPU checks, run inside the editor page as async function
// bodies with `app` in scope. Each builds what it needs on its own compositor
// (a separate WebGL context, so the editor's document is left alone), draws
// a whole table of cases at once, compares the read-back inside the page with
// the JavaScript reference and returns {checked, mismatches} (the first few).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const referenceModule = (file) =>
  fs.readFileSync(path.join(root, 'web/src/engine', file), 'utf8').replace(/^export /gm, '');

// Shared page-side helpers, prepended to every body.
const prelude = `
${referenceModule('blend-modes.js')}
${referenceModule('hdr-encoding.js')}
const Compositor = app.compositor.constructor;
const BrushEngine = app.brushEngine.constructor;
const History = app.history.constructor;
const Layer = app.layers[0].constructor;
const mismatches = [];
let checked = 0;
function expectNear(label, got, want, tolerance = 1) {
  checked++;
  if (!(Math.abs(got - want) <= tolerance) && mismatches.length < 12) mismatches.push({ label, got, want });
}
function expectPixel(label, bytes, i, want, tolerance = 1) {
  for (let c = 0; c < 4; c++) expectNear(label + ' ch' + c, bytes[i * 4 + c], want[c], tolerance);
}
const report = (extra = {}) => ({ checked, mismatches, ...extra });
const contexts = [];
function newCompositor(w, h) {
  const c = new Compositor(document.createElement('canvas'), w, h);
  contexts.push(c);
  return c;
}
function releaseContexts() {
  for (const c of contexts) { c.dispose(); c.renderer.forceContextLoss(); }
}
// A small deterministic generator, so failures can be replayed.
function random(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 4294967296);
}
// Premultiplied random pixels: colour never above alpha.
function randomPixels(n, seed, { opaque = false } = {}) {
  const next = random(seed);
  const out = new Uint8Array(n * 4);
  for (let i = 0; i < n; i++) {
    const a = opaque ? 255 : Math.floor(next() * 256);
    for (let c = 0; c < 3; c++) out[i * 4 + c] = Math.floor(next() * (a + 1));
    out[i * 4 + 3] = a;
  }
  return out;
}
const opts = (o) => ({ size: 24, hardness: 0.7, flow: 1, color: { r: 1, g: 1, b: 1, a: 1 }, erase: false, chalk: false, ...o });
const smooth = (t) => t * t * (3 - 2 * t);
// clamp01 comes with the HDR reference.
// Coverage of a capsule dab at distance d (the brush formula, chalk off).
function dabCoverage(d, size, hardness) {
  const r = size / 2;
  const w = Math.max(r * (1 - Math.min(hardness, 1)), 1);
  return smooth(clamp01((r + 0.5 - d) / w));
}
function distanceToSegment(px, py, x0, y0, x1, y1) {
  const dx = x1 - x0, dy = y1 - y0;
  const len2 = dx * dx + dy * dy;
  const t = len2 > 0 ? clamp01(((px - x0) * dx + (py - y0) * dy) / len2) : 0;
  return Math.hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}
// Index of document pixel (x, y) in a bottom-row-first read of height h.
const at = (x, y, w, h) => (h - 1 - y) * w + x;
try {
`;

const postlude = `
} finally {
  releaseContexts();
}
`;

export const cases = {
  targets: `
    const c = newCompositor(37, 23);
    const t = c.makeTarget(37, 23);
    const fresh = c.readPixels(t);
    for (let i = 0; i < fresh.length; i++) expectNear('fresh byte ' + i, fresh[i], 0, 0);
    const bytes = new Uint8Array(37 * 23 * 4);
    const next = random(7);
    for (let i = 0; i < bytes.length; i++) bytes[i] = Math.floor(next() * 256);
    c.writePixels(t, bytes);
    const back = c.readPixels(t);
    for (let i = 0; i < bytes.length; i++) expectNear('round trip byte ' + i, back[i], bytes[i], 0);
    let refused = false;
    try { c.writePixels(t, new Uint8Array(10)); } catch { refused = true; }
    return report({ refused, depth: t.depthBuffer, stencil: t.stencilBuffer, mipmaps: t.texture.generateMipmaps, length: back.length });
  `,

  blendModes: `
    const backdrops = [[0,0,0,0],[128,128,128,255],[64,32,200,255],[60,30,90,128],[255,255,255,255],[0,0,0,255],[64,64,64,64]];
    const sources = [[128,128,128,255],[200,10,100,255],[50,40,30,100],[0,0,0,0],[255,255,255,255],[64,64,64,128],[255,0,0,255]];
    const n = backdrops.length * sources.length;
    const c = newCompositor(n, 1);
    const bottom = new Layer(c, 'bottom');
    const top = new Layer(c, 'top');
    const d = new Uint8Array(n * 4), s = new Uint8Array(n * 4);
    backdrops.forEach((b, i) => sources.forEach((p, j) => { d.set(b, (i * sources.length + j) * 4); s.set(p, (i * sources.length + j) * 4); }));
    c.writePixels(bottom.target, d);
    c.writePixels(top.target, s);
    const modes = [...blendModes.keys(), -1, 12, 99];
    for (const mode of modes) {
      for (const opacity of [1, 0.6]) {
        top.blendMode = mode;
        top.opacity = opacity;
        const out = c.readPixels(c.composite([bottom, top], { background: 'none' }));
        for (let k = 0; k < n; k++) {
          const want = blendPixel([...d.subarray(k * 4, k * 4 + 4)].map((v) => v / 255), [...s.subarray(k * 4, k * 4 + 4)].map((v) => v / 255), opacity, mode)
            .map((v) => Math.round(clamp01(v) * 255));
          expectPixel(blendModeName(mode) + ' [' + mode + '] opacity ' + opacity + ' case ' + k, out, k, want);
        }
      }
    }
    // Named values of the table: straight 0.5 over 0.5, both opaque.
    const half = [];
    c.writePixels(bottom.target, new Uint8Array(n * 4).fill(128).map((v, i) => (i % 4 === 3 ? 255 : v)));
    c.writePixels(top.target, new Uint8Array(n * 4).fill(128).map((v, i) => (i % 4 === 3 ? 255 : v)));
    top.opacity = 1;
    for (const mode of [1, 2, 6]) {
      top.blendMode = mode;
      half.push(c.readPixels(c.composite([bottom, top], { background: 'none' }))[0]);
    }
    return report({ modes: modes.length, half });
  `,

  backgrounds: `
    const w = 29, h = 21;
    const c = newCompositor(w, h);
    const hidden = new Layer(c, 'hidden');
    const clear = new Layer(c, 'clear');
    c.writePixels(hidden.target, randomPixels(w * h, 3, { opaque: true }));
    c.writePixels(clear.target, randomPixels(w * h, 4, { opaque: true }));
    hidden.visible = false;
    clear.opacity = 0;
    const expected = {
      checker: (x, row) => { const g = (Math.floor(x / 8) + Math.floor(row / 8)) % 2 === 0 ? 89 : 115; return [g, g, g, 255]; },
      white: () => [255, 255, 255, 255],
      none: () => [0, 0, 0, 0],
    };
    for (const [background, want] of Object.entries(expected)) {
      for (const layers of [[], [hidden, clear]]) {
        const out = c.readPixels(c.composite(layers, { background }));
        for (let row = 0; row < h; row++) for (let x = 0; x < w; x++) {
          expectPixel(background + ' with ' + layers.length + ' skipped layers at ' + x + ',' + row, out, row * w + x, want(x, row), 0);
        }
      }
    }
    const opaque = new Layer(c, 'opaque');
    const pixels = randomPixels(w * h, 5, { opaque: true });
    c.writePixels(opaque.target, pixels);
    for (const background of ['checker', 'none', 'white']) {
      const out = c.readPixels(c.composite([hidden, opaque, clear], { background }));
      for (let i = 0; i < pixels.length; i++) expectNear('opaque layer over ' + background + ' byte ' + i, out[i], pixels[i], 0);
    }
    return report();
  `,

  previewOffset: `
    const w = 32, h = 24;
    const c = newCompositor(w, h);
    const below = new Layer(c, 'below');
    const moved = new Layer(c, 'moved');
    const under = randomPixels(w * h, 11, { opaque: true });
    const over = randomPixels(w * h, 12, { opaque: true });
    c.writePixels(below.target, under);
    c.writePixels(moved.target, over);
    for (const [ox, oy] of [[10, 5], [-3, 7], [0, -24], [31, 0]]) {
      moved.previewOffset = { x: ox, y: oy };
      const out = c.readPixels(c.composite([below, moved], { background: 'none' }));
      for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
        const sx = x - ox, sy = y - oy;
        const src = sx >= 0 && sx < w && sy >= 0 && sy < h ? over : under;
        const k = src === over ? at(sx, sy, w, h) : at(x, y, w, h);
        expectPixel('offset ' + ox + ',' + oy + ' at ' + x + ',' + y, out, at(x, y, w, h), [...src.subarray(k * 4, k * 4 + 4)], 0);
      }
    }
    moved.cancelPreview();
    return report({ offsetAfterCancel: moved.previewOffset });
  `,

  previewProtocol: `
    const w = 8, h = 6;
    const c = newCompositor(w, h);
    const layer = new Layer(c, 'edited');
    const original = randomPixels(w * h, 21, { opaque: true });
    const edited = randomPixels(w * h, 22, { opaque: true });
    c.writePixels(layer.target, original);
    const preview = layer.ensurePreviewTarget();
    c.writePixels(preview, edited);
    layer.previewTexture = preview.texture;
    const shown = c.readPixels(c.composite([layer], { background: 'none' }));
    const kept = c.readPixels(layer.target);
    for (let i = 0; i < edited.length; i++) {
      expectNear('composite shows the preview, byte ' + i, shown[i], edited[i], 0);
      expectNear('the layer keeps its pixels, byte ' + i, kept[i], original[i], 0);
    }
    layer.commitPreview();
    const committed = c.readPixels(layer.target);
    layer.commitPreview();
    const again = c.readPixels(layer.target);
    for (let i = 0; i < edited.length; i++) {
      expectNear('committed byte ' + i, committed[i], edited[i], 0);
      expectNear('a second commit keeps the pixels, byte ' + i, again[i], edited[i], 0);
    }
    return report({ previewTexture: layer.previewTexture });
  `,

  readRegionStraight: `
    const w = 4, h = 3;
    const c = newCompositor(w, h);
    const t = c.makeTarget(w, h);
    // Document rows, top first; each pixel premultiplied.
    const rows = [
      [[20,10,0,51],[1,1,1,2],[1,1,1,6],[9,9,9,0]],
      [[255,0,0,255],[100,50,25,128],[0,0,0,0],[3,2,1,3]],
      [[10,20,30,40],[50,60,70,80],[90,100,110,120],[128,64,32,255]],
    ];
    const raw = new Uint8Array(w * h * 4);
    rows.forEach((row, y) => row.forEach((px, x) => raw.set(px, at(x, y, w, h) * 4)));
    c.writePixels(t, raw);
    const straight = (px) => px[3] === 0 ? [0, 0, 0, 0] : [...px.slice(0, 3).map((v) => Math.min(255, (v * 255) / px[3])), px[3]];
    const toEven = (v) => { const f = Math.floor(v); const d = v - f; return d > 0.5 ? f + 1 : d < 0.5 ? f : f % 2 === 0 ? f : f + 1; };
    const all = c.readRegionStraight(t, 0, 0, w, h);
    rows.forEach((row, y) => row.forEach((px, x) => expectPixel('pixel ' + x + ',' + y, all, y * w + x, straight(px).map(toEven), 0)));
    const part = c.readRegionStraight(t, 1, 1, 2, 2);
    const wantPart = [rows[1][1], rows[1][2], rows[2][1], rows[2][2]].map((px) => straight(px).map(toEven));
    wantPart.forEach((px, i) => expectPixel('part ' + i, part, i, px, 0));
    const outside = [[-1, 0, 2, 2], [3, 0, 2, 1], [0, 2, 1, 2], [0, 0, 5, 1], [4, 0, 1, 1]];
    const zeros = outside.map(([x, y, rw, rh]) => {
      const out = c.readRegionStraight(t, x, y, rw, rh);
      return out.length === rw * rh * 4 && out.every((v) => v === 0);
    });
    const named = [...all.subarray(0, 12)];
    return report({ zeros, named, clamped: all instanceof Uint8ClampedArray });
  `,

  asyncReadBack: `
    const same = (label, got, want) => {
      checked++;
      const equal = got.constructor === want.constructor && got.length === want.length && got.every((v, i) => v === want[i]);
      if (!equal && mismatches.length < 12) {
        const i = got.findIndex((v, k) => v !== want[k]);
        mismatches.push({ label, length: [got.length, want.length], firstDifference: i, got: got[i], want: want[i] });
      }
    };
    // An odd size read in one band, whole and in rectangles.
    const c = newCompositor(37, 23);
    const t = c.makeTarget(37, 23);
    c.writePixels(t, randomPixels(37 * 23, 11));
    same('whole 37 x 23', await c.readPixelsAsync(t), c.readPixels(t));
    for (const [x, y, w, h] of [[3, 2, 11, 7], [0, 0, 37, 1], [36, 22, 1, 1], [0, 20, 5, 3], [-1, 0, 2, 2], [30, 0, 8, 1], [0, 0, 0, 4]]) {
      same('region ' + [x, y, w, h], await c.readRegionStraightAsync(t, x, y, w, h), c.readRegionStraight(t, x, y, w, h));
    }
    // An odd size read in three bands: passes draw into the target while
    // it is read, and the read still answers the pixels of the call, while
    // those passes land as drawn.
    const W = 4093, H = 2051;
    const big = newCompositor(W, H);
    const target = big.makeTarget(W, H);
    big.writePixels(target, randomPixels(W * H, 12));
    const want = big.readPixels(target);
    const pending = big.readPixelsAsync(target);
    const other = big.makeTarget(W, H);
    big.writePixels(other, randomPixels(W * H, 13));
    const otherWant = big.readPixels(other);
    const pendingOther = big.readPixelsAsync(other);
    // While they go on (usually past their first bands): a clear and a drawn pass.
    await new Promise((resolve) => setTimeout(resolve, 20));
    big.clearTarget(target, 1, 1, 1, 1);
    const third = randomPixels(W * H, 14);
    big.writePixels(other, third);
    same('three bands, cleared during the read', await pending, want);
    same('a second read at the same time, drawn over during it', await pendingOther, otherWant);
    same('the clear landed', big.readPixels(target), new Uint8Array(W * H * 4).fill(255));
    same('the drawn pass landed', big.readPixels(other), big.readPixels((() => { const t = big.makeTarget(W, H); big.writePixels(t, third); return t; })()));
    return report({ bands: Math.ceil(H / Math.floor((16 << 20) / (W * 4))) });
  `,

  blankKinds: `
    // Each layer's kind from the GPU summary against the core's rule on the
    // same bytes: 1 when every alpha is 0, 2 when every byte is 255, else 0.
    // Sizes that are not whole cells (of 16 × 16), with the one odd pixel in
    // the last, partial cell, on a cell's last column and row, at a corner
    // and in the middle.
    const reference = (bytes) => bytes.every((v, i) => i % 4 !== 3 || v === 0) ? 1 : bytes.every((v) => v === 255) ? 2 : 0;
    const table = [
      ['transparent', 37, 23, null, null],
      ['white', 37, 23, 'white', null],
      ['one faint pixel, last partial cell', 37, 23, null, [36, 22, [0, 0, 0, 1]]],
      ['colour under zero alpha', 37, 23, null, [5, 5, [10, 20, 30, 0]]],
      ['white, one pixel not quite opaque', 37, 23, 'white', [36, 0, [255, 255, 255, 254]]],
      ['white, one pixel off in blue, first cell', 37, 23, 'white', [0, 22, [255, 255, 254, 255]]],
      ['white, one pixel transparent', 33, 17, 'white', [32, 16, [0, 0, 0, 0]]],
      ['one opaque black pixel in the middle', 300, 200, null, [150, 100, [0, 0, 0, 255]]],
      ['one faint pixel on a cell edge', 300, 200, null, [31, 200 - 1 - 47, [0, 0, 0, 1]]],
      ['white, one grey pixel on a cell edge', 37, 23, 'white', [15, 23 - 1 - 15, [254, 254, 254, 255]]],
      ['one pixel wide', 1, 40, null, [0, 39, [0, 0, 0, 9]]],
    ];
    const kinds = {};
    // One context for the whole table: the web view keeps only a few alive.
    const c = newCompositor(300, 200);
    for (const [label, w, h, fill, odd] of table) {
      const t = c.makeTarget(w, h);
      const bytes = new Uint8Array(w * h * 4);
      if (fill === 'white') bytes.fill(255);
      if (odd) bytes.set(odd[2], at(odd[0], odd[1], w, h) * 4);
      c.writePixels(t, bytes);
      const got = await c.blankKindAsync(t);
      expectNear(label, got, reference(c.readPixels(t)), 0);
      kinds[label] = got;
      t.dispose();
    }
    return report({ kinds: Object.values(kinds) });
  `,

  dabs: `
    const w = 200, h = 120;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    // A table of dabs and one capsule, far enough apart not to touch.
    const table = [
      { x: 20, y: 20, size: 24, hardness: 0.7 },
      { x: 60, y: 20, size: 24, hardness: 1 },
      { x: 100, y: 20, size: 24, hardness: 0 },
      { x: 140.3, y: 21.7, size: 5, hardness: 0.7 },
      { x: 175, y: 20, size: 1, hardness: 0.5 },
      { x: 20, y: 70, x1: 90, y1: 95, size: 16, hardness: 0.8 },
    ];
    e.beginStroke();
    for (const d of table) e.strokeSegment(d.x, d.y, d.x1 ?? d.x, d.y1 ?? d.y, opts({ size: d.size, hardness: d.hardness }));
    const out = c.readPixels(e.strokeTarget);
    const coverage = new Float64Array(w * h);
    for (const d of table) {
      for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
        const dist = distanceToSegment(x + 0.5, y + 0.5, d.x, d.y, d.x1 ?? d.x, d.y1 ?? d.y);
        coverage[at(x, y, w, h)] = Math.max(coverage[at(x, y, w, h)], dabCoverage(dist, d.size, d.hardness));
      }
    }
    for (let i = 0; i < w * h; i++) {
      const a = coverage[i] <= 0.001 ? 0 : Math.round(coverage[i] * 255);
      expectPixel('dab pixel ' + (i % w) + ',' + (h - 1 - Math.floor(i / w)), out, i, [a, a, a, a]);
    }
    // Size 24, hardness 0.7: opaque up to 8.9 pixels from the centre, clear from 12.5.
    const rim = { opaqueAt8: out[at(28, 20, w, h) * 4 + 3], clearAt13: out[at(33, 20, w, h) * 4 + 3] };
    return report({ rim });
  `,

  maximumBlending: `
    const w = 100, h = 100;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const layer = new Layer(c, 'paint');
    const half = opts({ size: 10, hardness: 1, flow: 0.5, color: { r: 0.2, g: 0.4, b: 0.6, a: 1 } });
    e.beginStroke();
    e.strokeSegment(10, 50, 90, 50, half);
    e.updateStrokePreview(layer, false);
    e.strokeSegment(50, 10, 50, 90, half);
    e.strokeSegment(50, 90, 20, 20, half);
    e.endStroke(layer, false);
    const once = c.readPixels(layer.target);
    const mid = at(50, 50, w, h);
    expectPixel('a stroke crossing itself', once, mid, [26, 51, 77, 128]);
    e.beginStroke();
    e.strokeSegment(10, 50, 90, 50, half);
    e.endStroke(layer, false);
    const twice = c.readPixels(layer.target);
    expectPixel('two strokes over one spot', twice, mid, [38, 77, 115, 191]);
    // Full coverage of an opaque colour stores that colour premultiplied.
    const solid = new Layer(c, 'solid');
    e.beginStroke();
    e.strokeSegment(20, 80, 20, 80, opts({ size: 20, color: { r: 0.2, g: 0.4, b: 0.6, a: 1 } }));
    e.strokeSegment(60, 80, 60, 80, opts({ size: 20, color: { r: 1, g: 0, b: 0, a: 0 } }));
    e.endStroke(solid, false);
    const s = c.readPixels(solid.target);
    expectPixel('opaque colour at full coverage', s, at(20, 80, w, h), [51, 102, 153, 255], 0);
    for (let y = 65; y < 95; y++) for (let x = 45; x < 75; x++) expectPixel('alpha 0 paints nothing ' + x + ',' + y, s, at(x, y, w, h), [0, 0, 0, 0], 0);
    return report();
  `,

  incrementalPreview: `
    const w = 160, h = 90;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const a = new Layer(c, 'a'), b = new Layer(c, 'b');
    const start = randomPixels(w * h, 31);
    c.writePixels(a.target, start);
    c.writePixels(b.target, start);
    const points = [[10, 10], [40, 30], [80, 20], [120, 70], [60, 80], [15, 60], [150, 5]];
    for (const erase of [false, true]) {
      e.beginStroke();
      for (let i = 1; i < points.length; i++) {
        e.strokeSegment(...points[i - 1], ...points[i], opts({ size: 14, flow: 0.8, color: { r: 0.9, g: 0.3, b: 0.1, a: 0.7 }, erase }));
        e.updateStrokePreview(a, erase);
      }
      const untouched = c.readPixels(a.target);
      e.updateStrokePreview(b, erase);
      const stepwise = c.readPixels(a.previewTarget);
      const whole = c.readPixels(b.previewTarget);
      for (let i = 0; i < whole.length; i++) {
        expectNear((erase ? 'erase' : 'paint') + ' preview byte ' + i, stepwise[i], whole[i], 0);
        expectNear('layer untouched during the stroke, byte ' + i, untouched[i], start[i], 0);
      }
      e.endStroke(a, erase);
      const committed = c.readPixels(a.target);
      for (let i = 0; i < whole.length; i++) expectNear('committed byte ' + i, committed[i], whole[i], 0);
      b.cancelPreview();
      c.writePixels(a.target, start);
    }
    return report();
  `,

  erase: `
    const w = 120, h = 80;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const layer = new Layer(c, 'erased');
    const start = randomPixels(w * h, 41, { opaque: true });
    c.writePixels(layer.target, start);
    const size = 20, hardness = 0.7;
    e.beginStroke();
    e.strokeSegment(20, 40, 90, 30, opts({ size, hardness, color: { r: 1, g: 0, b: 0, a: 0 }, erase: true }));
    e.endStroke(layer, true);
    const out = c.readPixels(layer.target);
    const r = size / 2, fall = Math.max(r * (1 - hardness), 1);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
      const d = distanceToSegment(x + 0.5, y + 0.5, 20, 40, 90, 30);
      const i = at(x, y, w, h);
      const before = [...start.subarray(i * 4, i * 4 + 4)];
      if (d <= r + 0.5 - fall - 0.01) expectPixel('cleared ' + x + ',' + y, out, i, [0, 0, 0, 0], 0);
      else if (d >= r + 0.5 + 0.01) expectPixel('kept ' + x + ',' + y, out, i, before, 0);
      else {
        const k = 1 - dabCoverage(d, size, hardness);
        expectPixel('edge ' + x + ',' + y, out, i, before.map((v) => v * k), 1.5);
      }
    }
    // Erasing through a rectangle's alpha texture clears exactly that rectangle.
    c.writePixels(layer.target, start);
    const rw = 13, rh = 7, rx = 30, ry = 20;
    const alpha = c.makeTarget(rw, rh);
    c.clearTarget(alpha, 1, 1, 1, 1);
    e.eraseByTexture(layer, alpha.texture, rx, ry, rw, rh);
    const cut = c.readPixels(layer.target);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
      const i = at(x, y, w, h);
      const inside = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
      expectPixel('erase texture ' + x + ',' + y, cut, i, inside ? [0, 0, 0, 0] : [...start.subarray(i * 4, i * 4 + 4)], 0);
    }
    alpha.dispose();
    return report();
  `,

  selectionClip: `
    const w = 96, h = 64;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const layer = new Layer(c, 'clipped');
    const start = randomPixels(w * h, 51, { opaque: true });
    const mask = new Uint8Array(30 * 20);
    for (let y = 0; y < 20; y++) for (let x = 0; x < 30; x++) mask[y * 30 + x] = (x >> 2) % 2 === 0 ? 1 : 0;
    const selections = [
      { x: 10, y: 8, w: 40, h: 30, mask: null },
      { x: 40, y: 20, w: 30, h: 20, mask },
    ];
    const selected = (s, x, y) => x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h && (!s.mask || s.mask[(y - s.y) * s.w + (x - s.x)] === 1);
    const changedInside = [];
    for (const selection of selections) {
      for (const erase of [false, true]) {
        c.writePixels(layer.target, start);
        e.beginStroke();
        e.setActiveSelectionMask(selection);
        e.strokeSegment(0, 30, 96, 34, opts({ size: 80, hardness: 1, color: { r: 0, g: 1, b: 0.5, a: 1 }, erase }));
        e.endStroke(layer, erase);
        e.clearActiveSelectionMask();
        const out = c.readPixels(layer.target);
        let changed = 0;
        for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
          const i = at(x, y, w, h);
          const before = [...start.subarray(i * 4, i * 4 + 4)];
          if (!selected(selection, x, y)) expectPixel((erase ? 'erase' : 'paint') + ' outside ' + x + ',' + y, out, i, before, 0);
          else {
            checked++;
            const want = erase ? [0, 0, 0, 0] : [0, 255, 128, 255];
            if ([0, 1, 2, 3].every((k) => Math.abs(out[i * 4 + k] - want[k]) <= 1)) changed++;
          }
        }
        changedInside.push(changed);
      }
    }
    const sizes = selections.map((s) => { let n = 0; for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) if (selected(s, x, y)) n++; return n; });
    return report({ changedInside, sizes });
  `,

  hdr: `
    const values = [0.5, 0.002, 0.0031308, 0.003, 0.2, 1, 1.7, -0.5, 0];
    const alphas = [1, 0.5, 1.4, -0.2];
    const n = values.length * alphas.length;
    const c = newCompositor(n, 1);
    const e = new BrushEngine(c);
    const layer = new Layer(c, 'hdr', n, 1);
    const texels = new Float32Array(n * 4);
    const cases = [];
    values.forEach((v, i) => alphas.forEach((a, j) => {
      const k = i * alphas.length + j;
      const texel = [v, v * 0.5, Math.max(0, 1 - v), a];
      texels.set(texel, k * 4);
      cases.push(texel);
    }));
    // A float DataTexture (FloatType 1015, NearestFilter 1003), made with
    // the class of the engine's own paper texture.
    const DataTexture = e.paperTexture.constructor;
    const float = new DataTexture(texels, n, 1, e.paperTexture.format, 1015);
    float.minFilter = float.magFilter = 1003;
    float.flipY = false;
    float.generateMipmaps = false;
    float.needsUpdate = true;
    e.drawHDRTexture(layer, float, 0, 0, n, 1);
    const out = c.readPixels(layer.target);
    cases.forEach((texel, k) => {
      expectPixel('texel ' + texel.map((v) => +v.toFixed(5)).join(' '), out, k, encodeHdrTexel(texel).map((v) => Math.round(v * 255)));
    });
    float.dispose();
    return report({ named: [out[0], out[alphas.length * 4]] });
  `,

  chalk: `
    const w = 640, h = 160;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const chalk = (dx) => {
      const layer = new Layer(c, 'chalk');
      e.beginStroke();
      e.strokeSegment(30 + dx, 50, 90 + dx, 70, opts({ size: 40, hardness: 1, chalk: true }));
      e.strokeSegment(90 + dx, 70, 150 + dx, 40, opts({ size: 40, hardness: 1, chalk: true }));
      e.endStroke(layer, false);
      const region = c.readRegionStraight(layer.target, dx, 0, 200, h);
      layer.dispose();
      return region;
    };
    const first = chalk(0);
    const again = chalk(0);
    const shifted = chalk(256);
    let same = 0, near = 0;
    for (let i = 3; i < first.length; i += 4) {
      expectNear('again alpha ' + i, again[i], first[i], 0);
      expectNear('shifted by 256, alpha ' + i, shifted[i], first[i], 1);
      if (shifted[i] === first[i]) same++;
    }
    // The footprint's inside is grainy even at hardness 1, and no grain
    // lands outside the brush's reach.
    const inside = [];
    let outside = 0;
    for (let y = 0; y < h; y++) for (let x = 0; x < 200; x++) {
      const d = Math.min(distanceToSegment(x + 0.5, y + 0.5, 30, 50, 90, 70), distanceToSegment(x + 0.5, y + 0.5, 90, 70, 150, 40));
      const a = first[(y * 200 + x) * 4 + 3];
      if (d < 14) inside.push(a);
      if (d >= 20.5 && a !== 0) outside++;
    }
    const mean = inside.reduce((s, v) => s + v, 0) / inside.length / 255;
    const variance = inside.reduce((s, v) => s + (v / 255 - mean) ** 2, 0) / inside.length;
    const distinct = new Set(inside).size;
    return report({ same, pixels: first.length / 4, mean, variance, distinct, outside });
  `,

  directDraws: `
    const w = 40, h = 20;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const layer = new Layer(c, 'fills');
    const red = { r: 1, g: 0, b: 0, a: 1 };
    e.fillRect(layer, 5, 5, 0, 10, red);
    e.fillRect(layer, 5, 5, 10, 0, red);
    e.fillRect(layer, 20, 2, -10, 6, red);
    const out = c.readPixels(layer.target);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
      const inside = x >= 10 && x < 20 && y >= 2 && y < 8;
      expectPixel('fill ' + x + ',' + y, out, at(x, y, w, h), inside ? [255, 0, 0, 255] : [0, 0, 0, 0], 0);
    }
    // A texture drawn into a rectangle comes out upright: its last row is the top.
    const src = c.makeTarget(4, 3);
    const pattern = randomPixels(12, 61, { opaque: true });
    c.writePixels(src, pattern);
    const dst = c.makeTarget(w, h);
    e.blitInto(dst, src.texture, 30, 10, 4, 3);
    const placed = c.readPixels(dst);
    for (let y = 0; y < 3; y++) for (let x = 0; x < 4; x++) {
      const k = at(x, y, 4, 3);
      expectPixel('blitInto ' + x + ',' + y, placed, at(30 + x, 10 + y, w, h), [...pattern.subarray(k * 4, k * 4 + 4)], 0);
    }
    // Anchored top-left copies into another size: cut on the right and bottom, new area transparent.
    const big = c.makeTarget(7, 5);
    const pix = randomPixels(35, 62, { opaque: true });
    c.writePixels(big, pix);
    const fitted = c.copyTargetTopLeft(big, 9, 4);
    const f = c.readPixels(fitted);
    for (let y = 0; y < 4; y++) for (let x = 0; x < 9; x++) {
      const k = at(x, y, 7, 5);
      const want = x < 7 && y < 5 ? [...pix.subarray(k * 4, k * 4 + 4)] : [0, 0, 0, 0];
      expectPixel('fitted ' + x + ',' + y, f, at(x, y, 9, 4), want, 0);
    }
    [src, dst, big, fitted].forEach((t) => t.dispose());
    return report();
  `,

  historyRoundTrip: `
    const w = 64, h = 48;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const layer = new Layer(c, 'Background');
    const before = randomPixels(w * h, 71, { opaque: true });
    c.writePixels(layer.target, before);
    const history = new History(c, { documentLayers: () => [layer] });
    history.push(layer, 'Brush stroke');
    e.beginStroke();
    e.strokeSegment(5, 5, 60, 40, opts({ size: 9, color: { r: 0, g: 0, b: 1, a: 0.8 } }));
    e.endStroke(layer, false);
    const stroked = c.readPixels(layer.target);
    const undone = history.undo() && c.readPixels(layer.target);
    const heldAfter = history.redoStack[0].after.pixels;
    const redone = history.redo() && c.readPixels(layer.target);
    for (let i = 0; i < before.length; i++) {
      expectNear('undo byte ' + i, undone[i], before[i], 0);
      expectNear('redo byte ' + i, redone[i], stroked[i], 0);
      expectNear('held redo byte ' + i, heldAfter[i], stroked[i], 0);
    }
    // A live stroke holds the history off.
    e.beginStroke();
    e.strokeSegment(1, 1, 30, 30, opts());
    e.updateStrokePreview(layer, false);
    const refusedWhileLive = history.undo() === false && history.timeline().cursor === 0;
    layer.cancelPreview();
    return report({ refusedWhileLive, undoneAfterCancel: history.undo() });
  `,

  compositeReuse: `
    const w = 192, h = 128;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const layers = [];
    for (let i = 0; i < 8; i++) {
      const layer = new Layer(c, 'L' + i);
      c.writePixels(layer.target, randomPixels(w * h, 80 + i));
      layer.blendMode = (i * 5) % 12;
      layer.opacity = [1, 0.8, 0.5, 1, 0.9, 0.7, 1, 0.6][i];
      layers.push(layer);
    }
    // The plain algorithm: every visible layer blended in order, into
    // targets of the test's own.
    const refP = c.makeTarget(w, h), refQ = c.makeTarget(w, h);
    const reference = (background) => {
      let p = refP, q = refQ;
      if (background === 'checker') { c.checkerMat.uniforms.uSize.value.set(w, h); c.renderQuad(c.checkerMat, p); }
      else if (background === 'white') c.clearTarget(p, 1, 1, 1, 1);
      else c.clearTarget(p);
      for (const l of layers) {
        if (!l.visible || !(l.opacity > 0)) continue;
        const u = c.blendMat.uniforms;
        u.uDst.value = p.texture;
        u.uSrc.value = l.previewTexture ?? l.target.texture;
        u.uOpacity.value = l.opacity;
        u.uMode.value = l.blendMode;
        u.uOffsetUv.value.set(l.previewOffset.x / w, -l.previewOffset.y / h);
        c.renderQuad(c.blendMat, q);
        [p, q] = [q, p];
      }
      return c.readPixels(p);
    };
    const compare = (label, background = 'checker') => {
      const fast = c.readPixels(c.composite(layers, { background }));
      const whole = reference(background);
      let bad = 0;
      for (let i = 0; i < whole.length; i++) if (fast[i] !== whole[i]) bad++;
      expectNear(label + ': bytes differing from a full composite', bad, 0, 0);
    };
    const belowGenerations = [];
    const active = layers[3];
    c.composite(layers, {});
    e.beginStroke();
    for (let i = 0; i < 12; i++) {
      e.strokeSegment(10 + i * 14, 20 + (i % 3) * 30, 24 + i * 14, 30 + (i % 4) * 25, opts({ size: 12, flow: 0.7, color: { r: 0.2, g: 0.9, b: 0.4, a: 0.9 } }));
      e.updateStrokePreview(active, false);
      compare('segment ' + i);
      belowGenerations.push(c.writes.generation(c.belowTarget.texture));
      if (i === 4) { e.fillRect(layers[1], 30, 30, 20, 20, { r: 1, g: 0, b: 0, a: 0.5 }); compare('after a fill below'); }
      if (i === 6) { layers[6].opacity = 0.3; compare('after an opacity change above'); }
      if (i === 8) { layers[5].previewOffset = { x: 3.5, y: -2 }; compare('with a moved layer above'); layers[5].previewOffset = { x: 0, y: 0 }; }
      if (i === 9) { layers[0].visible = false; compare('after hiding a layer below'); }
      if (i === 10) compare('white background', 'white');
    }
    e.endStroke(active, false);
    compare('after the commit');
    const reused = belowGenerations.slice(0, 4).every((g) => g === belowGenerations[0]);
    return report({ reused, belowGenerations });
  `,

  // A composite drawn a band at a time ahead of showing, with what may
  // happen between two bands: an edit of a layer, another composite of
  // the output. What the screen composite takes afterwards must be the
  // full composite of the layers as they are then.
  compositeInBands: `
    const w = 96, h = 61;
    const c = newCompositor(w, h);
    const e = new BrushEngine(c);
    const layers = [];
    for (let i = 0; i < 3; i++) {
      const layer = new Layer(c, 'L' + i);
      c.writePixels(layer.target, randomPixels(w * h, 300 + i));
      layer.blendMode = [0, 3, 7][i];
      layer.opacity = [1, 0.6, 0.8][i];
      layers.push(layer);
    }
    const full = (stack) => {
      c.memory = { screen: null, below: null };
      return c.readPixels(c.composite(stack, { background: 'checker' }));
    };
    const cases = [
      { label: 'nothing between bands', between: () => {} },
      { label: 'a layer painted between bands', between: (band) => { if (band === 1) e.fillRect(layers[1], 5, 5, 40, 50, { r: 0.9, g: 0.1, b: 0.3, a: 0.7 }); } },
      { label: 'another composite between bands', between: (band) => { if (band === 2) c.composite(layers.slice(0, 1), { background: 'white' }); } },
    ];
    const adopted = [];
    // The screen composite after adopt(): whether it took the output as
    // drawn, and that it equals a full composite.
    const showAndCompare = (label, stack) => {
      const kept = c.writes.generation(c.ping[0].texture);
      const shown = c.readPixels(c.composite(stack, { background: 'checker' }));
      adopted.push(c.writes.generation(c.ping[0].texture) === kept);
      const whole = full(stack);
      let bad = 0;
      for (let i = 0; i < whole.length; i++) if (shown[i] !== whole[i]) bad++;
      expectNear(label + ': bytes differing from a full composite', bad, 0, 0);
    };
    for (const { label, between } of cases) {
      c.memory = { screen: null, below: null };
      const bands = c.compositeInBands(layers, 4);
      let steps = 0;
      for (let done = false; !done && steps < 20; steps++) {
        done = bands.step();
        between(steps);
      }
      bands.adopt();
      showAndCompare(label, layers);
    }
    // A document of another size, drawn ahead into the targets prepared
    // for it while the current document stays: taken as drawn once the
    // compositor has that size, and equal to a full composite there. The
    // current size's composite between bands does not disturb it.
    const [pw, ph] = [70, 45];
    while (c.prepareSize(pw, ph));
    const next = [0, 1].map((i) => {
      const layer = new Layer(c, 'P' + i, pw, ph);
      c.writePixels(layer.target, randomPixels(pw * ph, 400 + i));
      layer.blendMode = [0, 5][i];
      layer.opacity = [1, 0.7][i];
      return layer;
    });
    const ahead = c.compositeInBands(next, 3, { width: pw, height: ph });
    for (let steps = 0; steps < 20 && !ahead.step(); steps++) c.composite(layers, { background: 'checker' });
    c.resize(pw, ph);
    ahead.adopt();
    showAndCompare('prepared size', next);
    return report({ adopted });
  `,
};

/** The page-side source of one case, ready for run_js. */
export function caseBody(name) {
  return prelude + cases[name] + postlude;
}
