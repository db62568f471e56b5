// The magic wand against the paint bucket from the same pixel of the same
// layer, through the real program and timed in its page: a photo-like
// picture (smooth colour fields with grain) at tolerance 32, and uniform
// RGB noise clicked on a mid-grey pixel at tolerance 110, whose region is
// one large piece with hundreds of thousands of holes. The wand is timed
// from the click until its selection is installed (and, separately, until
// its outline is drawn); the fill tool from the click until the filled
// layer is uploaded. Needs a display (run it under xvfb-run).
//   node bench/wand-bench.mjs [--size 4096] [--runs 3] [--images photo,noise]
import { startEditor } from '../tests/e2e/engine-program.mjs';
import { pageRandom } from './page-random.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const size = Number(arg('size', 4096));
const runs = Number(arg('runs', 3));
const images = arg('images', 'photo,noise').split(',');
const TARGET = 2;

const pictures = {
  photo: { tolerance: 32, label: 'photo-like picture, tolerance 32' },
  noise: { tolerance: 110, label: 'uniform noise from a mid-grey pixel, tolerance 110' },
};

// Layer bytes are premultiplied and bottom row first; every pixel here is
// opaque, so straight and premultiplied agree.
const pictureBody = (kind) => `
const size = ${size};
const kind = ${JSON.stringify(kind)};
app.newDocument(size, size);
${pageRandom(20240611)}
const bytes = new Uint8Array(size * size * 4);
if (kind === 'noise') {
  for (let i = 0; i < bytes.length; i += 4) {
    bytes[i] = next() * 256; bytes[i + 1] = next() * 256; bytes[i + 2] = next() * 256; bytes[i + 3] = 255;
  }
} else {
  // Value noise: five octaves of bilinearly interpolated random grids per
  // channel around a mid tone, plus a little grain on every pixel.
  const weights = [[3, 0.3], [16, 0.15], [64, 0.1], [256, 0.08], [1024, 0.07]];
  const middle = (1 - weights.reduce((sum, [, weight]) => sum + weight, 0)) / 2;
  const octaves = weights.map(([cells, weight]) => {
    const grid = new Float32Array((cells + 1) * (cells + 1) * 3);
    for (let i = 0; i < grid.length; i++) grid[i] = next();
    return { cells, weight, grid };
  });
  const row = new Float32Array(size * 3);
  for (let y = 0; y < size; y++) {
    row.fill(0);
    for (const { cells, weight, grid } of octaves) {
      const gy = (y / size) * cells;
      const y0 = Math.floor(gy);
      const fy = gy - y0;
      for (let x = 0; x < size; x++) {
        const gx = (x / size) * cells;
        const x0 = Math.floor(gx);
        const fx = gx - x0;
        const a = (y0 * (cells + 1) + x0) * 3;
        const b = a + (cells + 1) * 3;
        for (let c = 0; c < 3; c++) {
          const top = grid[a + c] + (grid[a + 3 + c] - grid[a + c]) * fx;
          const bottom = grid[b + c] + (grid[b + 3 + c] - grid[b + c]) * fx;
          row[x * 3 + c] += weight * (top + (bottom - top) * fy);
        }
      }
    }
    const out = (size - 1 - y) * size * 4;
    for (let x = 0; x < size; x++) {
      for (let c = 0; c < 3; c++) {
        const v = (row[x * 3 + c] + middle) * 255 + (next() - 0.5) * 12;
        bytes[out + x * 4 + c] = v < 0 ? 0 : v > 255 ? 255 : v;
      }
      bytes[out + x * 4 + 3] = 255;
    }
  }
}
const seed = ((size - 1 - (size >> 1)) * size + (size >> 1)) * 4;
if (kind === 'noise') bytes.fill(128, seed, seed + 3);
app.compositor.writePixels(app.activeLayer().target, bytes);
app.history.clear();
return true;
`;

// One wand click and one fill click from the centre, each timed to its end,
// the fill undone again; the wand's phases from the methods it calls.
const timingBody = (tolerance) => `
const { compositor } = app;
const size = compositor.width;
const seed = { x: size >> 1, y: size >> 1 };
app.state.wandSampleMerged = false;
app.state.wandTolerance = ${tolerance};
app.state.fillTolerance = ${tolerance};
app.state.fillMode = 'contiguous';
app.setColor({ r: 1, g: 0, b: 0, a: 1 });
const gl = compositor.renderer.getContext();
const finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
const round = (v) => Math.round(v * 10) / 10;
const spent = {};
const restore = [];
const watch = (name, owner, method) => {
  const original = owner[method];
  restore.push(() => { owner[method] = original; });
  owner[method] = function (...a) {
    const t = performance.now();
    try { return original.apply(this, a); } finally { spent[name] = (spent[name] ?? 0) + performance.now() - t; }
  };
};
const tools = app.toolManager.tools;
app.setSelection(null);
watch('readBack', compositor, 'readRegionStraight');
watch('install', app, 'setSelection');
let t = performance.now();
await tools.wand.onDown(seed);
finish();
const installed = performance.now() - t;
await app.outlineDrawn?.();
const drawn = performance.now() - t;
for (const undo of restore) undo();
const wand = { installed: round(installed), drawn: round(drawn), readBack: round(spent.readBack ?? 0), install: round(spent.install ?? 0) };
const outline = app.selection?.outline;
wand.selected = app.selection ? app.selection.w + ' x ' + app.selection.h : 'none';
wand.contours = outline ? (outline.count ?? outline.length) : 0;
wand.points = outline ? (outline.pointCount ?? outline.reduce((n, l) => n + l.length, 0)) : 0;
app.setSelection(null);
t = performance.now();
tools.fill.onDown(seed);
finish();
const fill = round(performance.now() - t);
await call('history', { action: 'undo' });
app.history.clear();
return { wand, fill };
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const editor = await startEditor();
try {
  for (const kind of images) {
    const { tolerance, label } = pictures[kind];
    await editor.runJs(pictureBody(kind), 600_000);
    const results = [];
    for (let run = 0; run < runs; run++) results.push(await editor.runJs(timingBody(tolerance), 3_600_000));
    const pick = (key) => median(results.map((r) => r.wand[key]));
    const wand = Object.fromEntries(['installed', 'drawn', 'readBack', 'install'].map((k) => [k, pick(k)]));
    const fill = median(results.map((r) => r.fill));
    const { selected, contours, points } = results[0].wand;
    console.log(`magic wand on a ${size}² ${label}, median of ${runs} (ms):`);
    console.log(`  selection ${selected}, outline ${contours} contours, ${points} points`);
    console.log(`  wand click until the selection is installed ${wand.installed} (read-back ${wand.readBack}, installing ${wand.install}); until its outline is drawn ${wand.drawn}`);
    console.log(`  fill tool click from the same pixel ${fill}`);
    const ratio = wand.installed / fill;
    console.log(`  wand / fill = ${ratio.toFixed(2)} (target <= ${TARGET}): ${ratio <= TARGET ? 'met' : 'not met'}`);
  }
} finally {
  await editor.close();
}
