// The magic wand and the paint bucket on a large document through the real
// program, timed in its page: the wand's read-back, region fill (with its
// mask and outline, on the page's worker) and installing the selection,
// against the native core's contiguous bucket
// fill of the same pixels from the same seed; and the fill tool's
// read-back, core call and upload, inside one click and each alone. Needs a
// display (run it under xvfb-run).
//   node bench/tools-fill-bench.mjs [--size 4096] [--runs 3]
import { startEditor } from '../tests/e2e/engine-program.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const size = arg('size', 4096);
const runs = arg('runs', 3);

const body = `
const size = ${size};
const { compositor } = app;
app.newDocument(size, size);
const layer = app.activeLayer();
// A large light region with a ragged border and thousands of dark holes.
const bytes = new Uint8Array(size * size * 4);
const c = size / 2;
for (let y = 0; y < size; y++) {
  for (let x = 0; x < size; x++) {
    const angle = Math.atan2(y - c, x - c);
    const radius = size * (0.42 + 0.03 * Math.sin(angle * 37) + 0.015 * Math.sin(angle * 101));
    const h = ((x * 73856093) ^ (y * 19349663)) >>> 0;
    const hole = (x % 23 < 4 && y % 29 < 4) || h % 997 === 0;
    const inside = Math.hypot(x - c, y - c) < radius && !hole;
    const v = inside ? 230 + (h % 8) : 20 + (h % 16);
    bytes.set([v, v, v, 255], ((size - 1 - y) * size + x) * 4);
  }
}
compositor.writePixels(layer.target, bytes);
app.history.clear();
app.state.wandSampleMerged = false;
app.state.wandTolerance = 32;
app.state.fillTolerance = 32;
app.state.fillMode = 'contiguous';
app.setColor({ r: 1, g: 0, b: 0, a: 1 });
const gl = compositor.renderer.getContext();
const finish = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));

// Times spent in the named methods while fn runs (and the promise it
// answers settles).
async function timed(fn, parts) {
  const spent = Object.fromEntries(Object.keys(parts).map((k) => [k, 0]));
  const saved = [];
  for (const [name, [owner, method]] of Object.entries(parts)) {
    const original = owner[method];
    saved.push([owner, method, original]);
    owner[method] = function (...a) {
      const t = performance.now();
      try { return original.apply(this, a); } finally { spent[name] += performance.now() - t; }
    };
  }
  const start = performance.now();
  try { await fn(); finish(); } finally { for (const [o, m, f] of saved) o[m] = f; }
  spent.total = performance.now() - start;
  return Object.fromEntries(Object.entries(spent).map(([k, v]) => [k, Math.round(v * 10) / 10]));
}
const seed = { x: c, y: c };
const xhr = XMLHttpRequest.prototype;
const wand = app.toolManager.tools.wand;
const fill = app.toolManager.tools.fill;
const out = { wand: [], fill: [], alone: [] };
for (let run = 0; run < ${runs}; run++) {
  app.setSelection(null);
  const w = await timed(() => wand.onDown(seed), {
    readBack: [compositor, 'readRegionStraight'],
    selection: [app, 'setSelection'],
  });
  w.regionFill = Math.round((w.total - w.readBack - w.selection) * 10) / 10;
  w.selected = app.selection ? app.selection.w + ' x ' + app.selection.h : 'none';
  out.wand.push(w);
  app.setSelection(null);
  const f = await timed(() => fill.onDown(seed), {
    readBack: [compositor, 'readPixels'],
    coreCall: [xhr, 'send'],
    upload: [compositor, 'writePixels'],
  });
  out.fill.push(f);
  await call('history', { action: 'undo' });
  const pixels = compositor.readPixels(layer.target);
  const alone = await timed(() => compositor.readPixels(layer.target), {});
  alone.readBack = alone.total;
  alone.upload = (await timed(() => compositor.writePixels(layer.target, pixels), {})).total;
  out.alone.push(alone);
  app.history.clear();
}
return out;
`;

const editor = await startEditor();
try {
  const result = await editor.runJs(body);
  const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const pick = (list, key) => median(list.map((r) => r[key]));
  const wand = { readBack: pick(result.wand, 'readBack'), regionFill: pick(result.wand, 'regionFill'),
    selection: pick(result.wand, 'selection'), total: pick(result.wand, 'total') };
  const fill = { readBack: pick(result.fill, 'readBack'), coreCall: pick(result.fill, 'coreCall'),
    upload: pick(result.fill, 'upload'), total: pick(result.fill, 'total') };
  const alone = { readBack: pick(result.alone, 'readBack'), upload: pick(result.alone, 'upload') };
  console.log(`magic wand on ${size}² (${result.wand[0].selected} selected), median of ${runs} ms:`);
  console.log(`  read-back ${wand.readBack}, region fill ${wand.regionFill}, selection and outline ${wand.selection}, total ${wand.total}`);
  console.log(`  core contiguous bucket fill of the same pixels (call and transport) ${fill.coreCall}`);
  console.log(`  region fill / core bucket fill = ${(wand.regionFill / fill.coreCall).toFixed(2)} (target <= 3)`);
  console.log(`fill tool on ${size}², median ms: read-back ${fill.readBack}, core call ${fill.coreCall}, upload ${fill.upload}, click total ${fill.total}`);
  const sumAlone = alone.readBack + fill.coreCall + alone.upload;
  console.log(`  alone: read-back ${alone.readBack}, upload ${alone.upload}; click / (read-back + core call + upload alone) = ${(fill.total / sumAlone).toFixed(2)} (target <= 1.3)`);
} finally {
  await editor.close();
}
