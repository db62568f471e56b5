// Bytes between the page and the native side, and the fill that moves them,
// through the real program: at each size, the rate of the "oxa-core" trip
// up and down (the synchronous client and, where it exists, the
// asynchronous one), of the "oxa-file" transfer scheme up and down, and of
// a GPU read-back plus upload of the same bytes (and of the asynchronous
// read-back, with the longest gap between animation frames meanwhile); the
// selection mask texture a stroke takes, from the core and made in the
// page; then the time of a fill through the fill tool's path and through
// the automation `fill` command, against one read-back plus upload of that
// layer, with the longest frame gap while it ran. Needs a display (xvfb-run).
//   node bench/page-transport-bench.mjs [--sizes 4096,8192] [--runs 3]
import { loadCoreClient } from '../tests/e2e/harness/core-client.mjs';
import { startEditor } from '../tests/e2e/engine-program.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const sizes = String(arg('sizes', '4096,8192')).split(',').map(Number).filter((n) => n > 0);
const runs = Number(arg('runs', 3));

// Page-side helpers shared by both bodies.
const prelude = (size) => `
const size = ${size};
const runs = ${runs};
const { compositor } = app;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const gl = compositor.renderer.getContext();
const finish = () => gl.finish();
async function timed(fn) {
  const times = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    await fn();
    times.push(performance.now() - start);
  }
  return median(times);
}
// The longest gap between animation frames while fn runs.
async function withFrames(fn) {
  let last = performance.now();
  let longest = 0;
  let running = true;
  const tick = (now) => {
    longest = Math.max(longest, now - last);
    last = now;
    if (running) requestAnimationFrame(tick);
  };
  // Earlier redraws are done before the clock starts.
  await new Promise((resolve) => requestAnimationFrame(resolve));
  finish();
  await new Promise((resolve) => requestAnimationFrame((now) => { last = now; resolve(); }));
  requestAnimationFrame(tick);
  const start = performance.now();
  await fn();
  // Until here the work was under way; the frame after it shows its result.
  const during = Math.max(longest, performance.now() - last);
  finish();
  const ms = performance.now() - start;
  await new Promise((resolve) => requestAnimationFrame(resolve));
  running = false;
  longest = Math.max(longest, performance.now() - last);
  return { ms, longest, during };
}
`;

// The channels: GPU read-back and upload, the core trip and the file
// transfer of one layer's bytes. Answers the medians in ms.
const transportBody = (size) => `${prelude(size)}
app.newDocument(size, size);
app.history.clear();
const layer = app.activeLayer();
const bytes = new Uint8Array(size * size * 4);
new Uint32Array(bytes.buffer).fill(0xff336699);
const out = { size, bytes: bytes.length };

// GPU read-back and upload of one layer.
compositor.writePixels(layer.target, bytes);
finish();
out.readBack = await timed(() => compositor.readPixels(layer.target));
out.upload = await timed(() => { compositor.writePixels(layer.target, bytes); finish(); });

// The core trip: up a whole image (one byte back), down a whole image
// (a tiny request).
{
  const { callCore, callCoreAsync } = await import(window.__coreClientUrl);
  out.coreUp = await timed(() => callCore('blank_rgba', [size, size], [bytes]));
  out.coreDown = await timed(() => callCore('alpha_bytes', [size, size], [null]));
  // The selection mask texture a stroke in a selection takes: from the
  // core (mask_texture's answer) and, where the client has it, made in the page.
  const { maskTexture, selectionMaskBytes } = await import(window.__coreClientUrl);
  const selection = { x: 3, y: 3, w: size - 6, h: size - 6, mask: null };
  out.maskCore = await timed(() => maskTexture(size, size, selection));
  if (selectionMaskBytes) out.maskPage = await timed(() => selectionMaskBytes(size, size, selection));
  if (callCoreAsync) {
    out.coreUpAsync = await timed(() => callCoreAsync('blank_rgba', [size, size], [bytes]));
    out.coreDownAsync = await timed(() => callCoreAsync('alpha_bytes', [size, size], [null]));
  }
}

// The file-transfer scheme: put answers a token, take answers the bytes.
const post = async (route, body) => {
  const response = await fetch('oxa-file://localhost' + route, { method: 'POST', body,
    headers: { 'Content-Type': 'application/octet-stream' } });
  if (!response.ok) throw new Error(route + ': ' + response.status);
  return response;
};
// Each put is taken at once: the program holds only a few transfers.
{
  const ups = [];
  const downs = [];
  for (let run = 0; run < runs; run++) {
    let start = performance.now();
    const token = await (await post('/put', bytes)).text();
    ups.push(performance.now() - start);
    start = performance.now();
    const got = new Uint8Array(await (await post('/take/' + token)).arrayBuffer());
    downs.push(performance.now() - start);
    if (got.length !== bytes.length) throw new Error('short transfer');
  }
  out.fileUp = median(ups);
  out.fileDown = median(downs);
}

if (compositor.readPixelsAsync) {
  const reads = [];
  for (let run = 0; run < runs; run++) {
    reads.push(await withFrames(async () => {
      const got = await compositor.readPixelsAsync(layer.target);
      if (got.length !== bytes.length) throw new Error('short read-back');
    }));
  }
  out.readBackAsync = median(reads.map((r) => r.ms));
  out.readBackAsyncGap = median(reads.map((r) => r.during));
}
return out;
`;

// The fill through the tool and through automation, on the document the
// transport body left. Answers the medians in ms.
const fillBody = (size) => `${prelude(size)}
const layer = app.activeLayer();
const bytes = new Uint8Array(size * size * 4);
const out = {};
// The fill: a large light region with a ragged border and thousands of dark
// holes, filled from its centre with tolerance 32.
const c = size / 2;
for (let y = 0; y < size; y++) {
  for (let x = 0; x < size; x++) {
    const dx = x - c;
    const dy = y - c;
    const angle = Math.atan2(dy, dx);
    const radius = size * (0.42 + 0.03 * Math.sin(angle * 37) + 0.015 * Math.sin(angle * 101));
    const h = ((x * 73856093) ^ (y * 19349663)) >>> 0;
    const hole = (x % 23 < 4 && y % 29 < 4) || h % 997 === 0;
    const inside = dx * dx + dy * dy < radius * radius && !hole;
    const v = inside ? 230 + (h % 8) : 20 + (h % 16);
    const i = ((size - 1 - y) * size + x) * 4;
    bytes[i] = v; bytes[i + 1] = v; bytes[i + 2] = v; bytes[i + 3] = 255;
  }
}
compositor.writePixels(layer.target, bytes);
app.history.clear();
app.setSelection(null);
app.state.fillTolerance = 32;
app.state.fillMode = 'contiguous';
app.setColor({ r: 1, g: 0, b: 0, a: 1 });
hooks.selectTool('fill');
const fillTool = app.toolManager.tools.fill;
const seed = { x: c + 0.5, y: c + 0.5 };

async function fillRuns(fill) {
  const times = [];
  const gaps = [];
  const gapsDuring = [];
  for (let run = 0; run < runs; run++) {
    const { ms, longest, during } = await withFrames(fill);
    times.push(ms);
    gaps.push(longest);
    gapsDuring.push(during);
    const check = compositor.readRegionStraight(layer.target, c, c, 1, 1);
    if (check[0] !== 255 || check[1] !== 0) throw new Error('the fill did not paint the seed');
    if (!(await call('history', { action: 'undo' })).value.changed) throw new Error('nothing to undo');
  }
  return { ms: median(times), longestFrameGap: median(gaps), gapDuring: median(gapsDuring) };
}
out.fillTool = await fillRuns(async () => { await fillTool.onDown(seed); });
out.fillCommand = await fillRuns(async () => {
  const reply = await call('fill', { x: c, y: c });
  if (!reply.ok) throw new Error(reply.error);
});
app.state.fillMode = 'global';
out.fillGlobal = await fillRuns(async () => { await fillTool.onDown(seed); });
app.state.fillMode = 'contiguous';
app.newDocument(1024, 704);
app.history.clear();
return out;
`;

const MB = 1e6;
const rate = (bytes, ms) => (ms === undefined ? '      -' : `${(bytes / MB / (ms / 1000)).toFixed(0).padStart(7)}`);
const cell = (ms) => (ms === undefined ? '       -' : `${ms.toFixed(0).padStart(8)}`);

const editor = await startEditor();
try {
  // The page's own core client, so the trip is timed through the real client.
  await loadCoreClient((code) => editor.runJs(code));
  for (const size of sizes) {
    const r = { ...(await editor.runJs(transportBody(size), 1_800_000)), ...(await editor.runJs(fillBody(size), 1_800_000)) };
    const gpu = r.readBack + r.upload;
    console.log(`${size}² (${(r.bytes / MB).toFixed(0)} MB a layer), median of ${runs}; rates in MB/s (10^6 bytes), times in ms`);
    console.log('  channel                         up ms   up MB/s   down ms down MB/s');
    const row = (name, up, down) => console.log(`  ${name.padEnd(28)}${cell(up)}  ${rate(r.bytes, up)}  ${cell(down)}  ${rate(r.bytes, down)}`);
    row('oxa-core, synchronous client', r.coreUp, r.coreDown);
    row('oxa-core, asynchronous client', r.coreUpAsync, r.coreDownAsync);
    row('oxa-file transfer scheme', r.fileUp, r.fileDown);
    row('GPU upload / read-back', r.upload, r.readBack);
    row('GPU read-back, asynchronous', undefined, r.readBackAsync);
    if (r.readBackAsyncGap !== undefined) console.log(`  longest frame gap during the asynchronous read-back: ${r.readBackAsyncGap.toFixed(0)} ms`);
    console.log(`  one read-back plus upload of the layer: ${gpu.toFixed(0)} ms`);
    console.log(`  a stroke's selection mask texture: from the core ${r.maskCore.toFixed(0)} ms, ` +
      `made in the page ${r.maskPage === undefined ? '-' : `${r.maskPage.toFixed(0)} ms`}`);
    for (const [name, fill] of [['fill tool, contiguous', r.fillTool], ['automation fill command', r.fillCommand],
      ['fill tool, global', r.fillGlobal]]) {
      const ratio = fill.ms / gpu;
      console.log(`  ${name.padEnd(28)}${cell(fill.ms)} ms = ${ratio.toFixed(2)} × read-back plus upload ` +
        `(target ≤ 3: ${ratio <= 3 ? 'met' : 'NOT MET'}); longest frame gap ${fill.gapDuring.toFixed(0)} ms while under way, ` +
        `${fill.longestFrameGap.toFixed(0)} ms with the redraw of its result`);
    }
  }
} finally {
  await editor.close();
}
