// Whole-document operations through the real program: flips, quarter turns,
// resize and canvas size of a many-layer document, timed in its page, with
// the GPU passes and read-backs each made counted per layer. Needs a
// display (run it under xvfb-run).
//   node bench/document-transform-bench.mjs [--size 4096] [--layers 8]
import { startEditor } from '../tests/e2e/engine-program.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const size = arg('size', 4096);
const layers = arg('layers', 8);

const body = `
const size = ${size};
const layerCount = ${layers};
const { compositor, brushEngine } = app;
const renderer = compositor.renderer;
const gl = renderer.getContext();
const finish = () => { const one = new Uint8Array(4); gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, one); };
app.newDocument(size, size);
for (let i = 1; i < layerCount; i++) {
  const layer = app.addLayer();
  brushEngine.fillRect(layer, i * 16, i * 16, size / 2, size / 3, { r: i / layerCount, g: 0.5, b: 0.2, a: 0.8 });
}
app.history.clear();

// Counts what the renderer is asked to do while fn runs.
function counted(fn) {
  const counts = { passes: 0, clears: 0, readBacks: 0 };
  const render = renderer.render;
  const clear = renderer.clear;
  const read = renderer.readRenderTargetPixels;
  renderer.render = function (...a) { counts.passes++; return render.apply(this, a); };
  renderer.clear = function (...a) { counts.clears++; return clear.apply(this, a); };
  renderer.readRenderTargetPixels = function (...a) { counts.readBacks++; return read.apply(this, a); };
  const start = performance.now();
  try {
    fn();
    finish();
  } finally {
    renderer.render = render;
    renderer.clear = clear;
    renderer.readRenderTargetPixels = read;
  }
  counts.ms = Math.round(performance.now() - start);
  return counts;
}

// Between operations the history and the layers' scratch targets are let
// go, so that memory holds one document and one snapshot at a time.
function settle() {
  app.history.clear();
  for (const layer of app.layers) { layer.previewTarget?.dispose(); layer.previewTarget = null; }
}

const copy = compositor.makeTarget(size, size);
counted(() => compositor.blit(app.layers[0].target.texture, copy));
const copyPass = counted(() => compositor.blit(app.layers[0].target.texture, copy)).ms;
copy.dispose();
const snapshot = counted(() => app.history.pushDocument(app.layers, 'bench')).ms;
settle();

const operations = [
  ['flip horizontal', () => app.transformDocument('flipH')],
  ['flip vertical', () => app.transformDocument('flipV')],
  ['rotate clockwise', () => app.transformDocument('rotCW')],
  ['rotate anticlockwise', () => app.transformDocument('rotCCW')],
  ['resize to ' + (size - 96) + '²', () => app.resizeDocument(size - 96, size - 96)],
  ['canvas size ' + size + '², centred', () => app.resizeCanvas(size, size, 0.5, 0.5)],
];
const results = [];
for (const [name, run] of operations) {
  results.push({ name, ...counted(run) });
  settle();
}
return { size, layers: app.layers.length, renderer: gl.getParameter(gl.VERSION), copyPass, snapshot, results };
`;

const editor = await startEditor();
try {
  const r = await editor.runJs(body, 900_000);
  console.log(`document operations on ${r.size}×${r.size}, ${r.layers} layers (${r.renderer})`);
  console.log(`  one full-size copy pass: ${r.copyPass} ms; the history snapshot of all layers: ${r.snapshot} ms`);
  for (const op of r.results) {
    console.log(
      `  ${op.name}: ${op.ms} ms; per layer ${(op.passes / r.layers).toFixed(2)} GPU pass(es), ` +
        `${(op.clears / r.layers).toFixed(2)} clear(s), ${(op.readBacks / r.layers).toFixed(2)} read-back(s)`,
    );
  }
} finally {
  await editor.close();
}
