// The selection outline under the tool overlay for a magic-wand selection
// of a noisy document with thousands of contours, through the real
// program: the document is made and selected through MCP, then the page
// redraws the overlay (clear and outline, the tool manager's own path) once
// in every animation frame, timing each redraw and the frame interval,
// against a run of the same frames without the outline. The outline's own
// drawing is timed too: after the selection, and again after a change of
// zoom, with the frame intervals while it is drawn. Needs a display (run
// it under xvfb-run).
//   node bench/marching-ants-bench.mjs [--size 4096] [--frames 240] [--density 0.0005] [--seed 7]
import { startEditor } from '../tests/e2e/engine-program.mjs';
import { pageRandom } from './page-random.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const size = arg('size', 4096);
const frames = arg('frames', 240);
const density = arg('density', 0.0005);
const seed = arg('seed', 7);

// Light grey noise with dark specks at the given density, from a seeded
// generator so every run selects the same region. The centre pixel is kept
// light: the wand starts there.
const noiseBody = `
const size = ${size};
${pageRandom(seed)}
const bytes = new Uint8Array(size * size * 4);
for (let i = 0; i < bytes.length; i += 4) {
  const v = next() < ${density} ? Math.floor(next() * 24) : 200 + Math.floor(next() * 24);
  bytes[i] = v; bytes[i + 1] = v; bytes[i + 2] = v; bytes[i + 3] = 255;
}
const centre = ((size >> 1) * size + (size >> 1)) * 4;
bytes.fill(210, centre, centre + 3);
app.compositor.writePixels(app.activeLayer().target, bytes);
app.history.clear();
return true;
`;

// Frame intervals from requestAnimationFrame, with the overlay redrawn in
// every frame when withOutline is set. A frame whose interval is more than
// 1.5 times the bare run's median missed at least one display refresh.
const framesBody = (withOutline) => `
const manager = app.toolManager;
const intervals = [];
const redraws = [];
let last = 0;
await new Promise((done) => {
  let left = ${frames} + 1;
  const frame = (now) => {
    if (last) intervals.push(now - last);
    last = now;
    if (${withOutline}) {
      const t = performance.now();
      manager.clearOverlay();
      redraws.push(performance.now() - t);
    }
    if (--left > 0) requestAnimationFrame(frame); else done();
  };
  requestAnimationFrame(frame);
});
// One redraw again, with the overlay's pixels read back so the drawing
// itself is in the figure, not only the queued commands.
let flushed = null;
if (${withOutline}) {
  const t = performance.now();
  manager.clearOverlay();
  manager.ctx.getImageData(0, 0, 1, 1);
  flushed = performance.now() - t;
}
return { intervals, redraws, flushed };
`;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fixed = (v) => v.toFixed(2);

const editor = await startEditor();
try {
  const call = async (name, args) => {
    const reply = await editor.client.callTool({ name, arguments: args }, undefined, { timeout: 600_000 });
    if (reply.isError) throw new Error(`${name} failed: ${reply.content?.[0]?.text}`);
    return reply;
  };
  await call('new_document', { width: size, height: size });
  await editor.runJs(noiseBody);
  const started = Date.now();
  await call('select', { mode: 'wand', x: size >> 1, y: size >> 1, tolerance: 32, sample_merged: false });
  const selectMs = Date.now() - started;
  const outline = await editor.runJs(`
    const t = performance.now();
    await app.outlineDrawn();
    const lines = app.selection.outline;
    return { contours: lines.count, points: lines.pointCount, drawnAfter: performance.now() - t,
      box: app.selection.w + ' x ' + app.selection.h, zoom: app.getZoom() };
  `);
  const bare = await editor.runJs(framesBody(false));
  const ants = await editor.runJs(framesBody(true));
  // The same overlay redraws with no selection: what the overlay costs the
  // frames by itself.
  await editor.runJs('app.keptSelection = app.selection; app.setSelection(null); return true;');
  const empty = await editor.runJs(framesBody(true));
  await editor.runJs('app.setSelection(app.keptSelection); delete app.keptSelection; await app.outlineDrawn(); return true;');
  // A new zoom draws the outline again; the frames meanwhile.
  const rezoom = await editor.runJs(`
    const intervals = [];
    let last = 0;
    let going = true;
    const frame = (now) => {
      if (last) intervals.push(now - last);
      last = now;
      if (going) requestAnimationFrame(frame);
    };
    await new Promise((started) => requestAnimationFrame((now) => { last = now; requestAnimationFrame(frame); started(); }));
    const t = performance.now();
    app.setZoom(app.getZoom() * 1.25);
    const sync = performance.now() - t;
    await app.outlineDrawn();
    const drawn = performance.now() - t;
    going = false;
    return { sync, drawn, intervals, zoom: app.getZoom() };
  `);

  const refresh = median(bare.intervals);
  const late = ants.intervals.filter((v) => v > 1.5 * refresh).length;
  const antsInterval = median(ants.intervals);
  console.log(`marching ants on ${size}² noise (specks at ${density}), wand selection ${outline.box} in ${selectMs} ms (MCP select):`);
  console.log(`  outline: ${outline.contours} contours, ${outline.points} points, view zoom ${fixed(outline.zoom)}; drawn completely ${fixed(outline.drawnAfter)} ms after the select command answered`);
  console.log(`  one overlay redraw over ${ants.redraws.length} frames: median ${fixed(median(ants.redraws))} ms, worst ${fixed(Math.max(...ants.redraws))} ms; with read-back ${fixed(ants.flushed)} ms`);
  console.log(`  requestAnimationFrame interval: bare median ${fixed(refresh)} ms; with the outline redrawn median ${fixed(antsInterval)} ms, worst ${fixed(Math.max(...ants.intervals))} ms`);
  console.log(`  frames dropped: ${late} of ${ants.intervals.length} intervals over 1.5 × the bare interval`);
  console.log(`  the same overlay redraws without a selection: redraw median ${fixed(median(empty.redraws))} ms; frame interval median ${fixed(median(empty.intervals))} ms, worst ${fixed(Math.max(...empty.intervals))} ms`);
  const meanwhile = rezoom.intervals.length
    ? `frame intervals meanwhile median ${fixed(median(rezoom.intervals))} ms, worst ${fixed(Math.max(...rezoom.intervals))} ms`
    : 'done before the next frame';
  console.log(`  zoom to ${fixed(rezoom.zoom)}: the outline drawn again in ${fixed(rezoom.drawn)} ms (${fixed(rezoom.sync)} ms in the zoom call); ${meanwhile}`);
  const worst = Math.max(...ants.redraws);
  const met = median(ants.redraws) <= 16 && worst <= 16;
  console.log(`  target: the outline redrawn within 16 ms (median ${fixed(median(ants.redraws))}, worst ${fixed(worst)}): ${met ? 'met' : 'not met'}`);
} finally {
  await editor.close();
}
