// The window's frames while the view changes and the document redraws, at
// photo sizes, through the real program: zoom steps (with and without a
// selection outline), a redraw after a small edit, a redraw of the whole
// stack, and paste's blank-canvas test (every layer read: a white bottom
// layer under transparent ones). The page records the longest gap between animation frames from
// just before the operation until two frames after it, and the time from
// the call until that second frame (when its result is on the screen).
// Needs a display (run it under xvfb-run).
//   node bench/page-frames-bench.mjs [--sizes 4096,8192] [--layers 4] [--rounds 5]
import { startEditor } from '../tests/e2e/engine-program.mjs';

const option = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const sizes = option('sizes', '4096,8192').split(',').map(Number);
const layerCount = Number(option('layers', 4));
const rounds = Number(option('rounds', 5));
const LIMIT = 250;

const setupBody = (size) => `
const size = ${size};
app.newDocument(size, size);
for (let i = 1; i < ${layerCount}; i++) app.addLayer();
app.history.clear();
app.requestRender();
// Frames are watched from here on: the longest gap since the last reset.
const watch = { last: performance.now(), longest: 0 };
const tick = () => {
  const now = performance.now();
  watch.longest = Math.max(watch.longest, now - watch.last);
  watch.last = now;
  if (window.__viewWatch === watch) requestAnimationFrame(tick);
};
window.__viewWatch = watch;
requestAnimationFrame(tick);
await new Promise((resolve) => setTimeout(resolve, 500));
return { width: app.compositor.width, layers: app.layers.length };`;

// One operation: the window idles, then the operation runs; the figures
// cover it and the two frames after it.
const measureBody = (operation) => `
const watch = window.__viewWatch;
const twoFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
app.requestRender();
await twoFrames();
await new Promise((resolve) => setTimeout(resolve, 150));
watch.longest = 0;
watch.last = performance.now();
const start = performance.now();
${operation}
await twoFrames();
const ms = performance.now() - start;
return { ms, gap: Math.max(watch.longest, performance.now() - watch.last) };`;

// The blank-canvas test comes first: the edits below paint the top layer.
const operations = [
  { key: 'blank-canvas test', code: `
    const kind = await app.blankCanvasBackground();
    if (kind !== 'white') throw new Error('the blank-canvas test answered ' + kind);` },
  { key: 'zoom in', code: 'app.zoomAtCenter(app.zoom * 1.25);' },
  { key: 'zoom out', code: 'app.zoomAtCenter(app.zoom / 1.25);' },
  { key: 'zoom, selection', before: 'app.setSelection({ x: 100, y: 100, w: app.compositor.width / 3, h: app.compositor.height / 4 });',
    code: 'app.zoomAtCenter(app.zoom * (Math.random() < 0.5 ? 1.25 : 0.8));', after: 'app.setSelection(null);' },
  { key: 'redraw after edit', code: `
    const layer = app.layers[app.layers.length - 1];
    app.brushEngine.fillRect(layer, 300 + Math.random() * 200, 300, 64, 64, { r: Math.random(), g: 0.2, b: 0.9, a: 1 });
    app.requestRender();` },
  { key: 'redraw whole', code: `
    const layer = app.layers[1];
    layer.opacity = layer.opacity === 1 ? 0.9 : 1;
    layer.visible = true;
    app.requestRender();` },
];

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];

const editor = await startEditor();
try {
  const results = [];
  for (const size of sizes) {
    await editor.runJs(setupBody(size), 900_000);
    for (const op of operations) {
      const ms = [];
      const gaps = [];
      if (op.before) await editor.runJs(op.before, 900_000);
      // One untimed run first (shaders, scratch targets).
      for (let round = -1; round < rounds; round++) {
        const r = await editor.runJs(measureBody(op.code), 900_000);
        if (round < 0) continue;
        ms.push(r.ms);
        gaps.push(r.gap);
      }
      if (op.after) await editor.runJs(op.after, 900_000);
      results.push({ size, key: op.key, ms, gaps });
    }
    await editor.runJs('window.__viewWatch = null; return null;');
  }
  console.log(`view and redraw frames, ${layerCount} layers, ${rounds} runs each (medians; worst gap):`);
  for (const r of results) {
    const worst = Math.max(...r.gaps);
    const verdict = r.size <= 4096 ? ` (target ≤ ${LIMIT}, ${worst <= LIMIT ? 'met' : 'not met'})` : '';
    console.log(`  ${`${r.size}²`.padEnd(6)} ${r.key.padEnd(18)} until shown ${median(r.ms).toFixed(0).padStart(5)} ms;` +
      ` longest frame gap median ${median(r.gaps).toFixed(0).padStart(5)} ms, worst ${worst.toFixed(0).padStart(5)} ms${verdict}`);
  }
} finally {
  await editor.close();
}
