// Export and project save of a photo-like picture through the real editor,
// against reference encoders run in the same process tree, rounds
// interleaved, medians printed with their ratios:
//   PNG export      against PIL at compress level 6 (time and bytes)
//   JPEG export     against PIL at quality 92
//   WebP export     against PIL lossless at method 0
//   project save    (1 layer and 8 layers) against one-thread zlib level 6
//                   of the same layer bytes (Python's zlib, layer by layer);
//                   the 7 upper layers cover a quarter of the canvas each
// Each editor figure is the page's own Save flow of a document whose target
// is already known (a plain one-layer image saves in its format, a project
// as a project): everything after the save dialog, until the notice. The
// page also records the longest gap between animation frames meanwhile, and
// the web process's peak memory (VmHWM, reset through clear_refs) above
// what it held before the export.
//   xvfb-run -a node bench/file-export-bench.mjs [--rounds 3] [--size 4096] [--only png,jpg,webp,save1,save8]
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { startEditor } from '../tests/e2e/engine-program.mjs';
import { photoLike, photoLikeSource, layerPicture } from './photo-like.mjs';
import { editorProcesses, resetPeak, statusKiB } from './process-memory.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const rounds = arg('rounds', 3);
const onlyAt = process.argv.indexOf('--only');
const only = onlyAt > 0 ? process.argv[onlyAt + 1].split(',') : null;
const size = arg('size', 4096);
const imageBytes = size * size * 4;
const MiB = 1024 * 1024;

// --- the reference encoders -------------------------------------------------
function startReference(straightPath) {
  const script = join(fileURLToPath(new URL('.', import.meta.url)), 'reference_encoders.py');
  const child = spawn('/usr/bin/python3', [script, straightPath, String(size), String(size)], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', (line) => waiting.shift()?.(JSON.parse(line)));
  return {
    run: (request) => new Promise((resolve) => {
      waiting.push(resolve);
      child.stdin.write(`${JSON.stringify(request)}\n`);
    }),
    close: () => { child.stdin.end(); },
  };
}

// --- the page's side --------------------------------------------------------
const setupBody = (targets) => `
${photoLikeSource}
const size = ${size};
const base = photoLike(size, size, 1);
let sum = 0;
for (let i = 0; i < base.length; i += 4093) sum = (sum * 31 + base[i]) >>> 0;
// Every target becomes writable the way an opened file does.
for (const path of ${JSON.stringify(targets)}) {
  const record = await window.__oxaShell.invoke('read_image_file_bytes', { path });
  await fetch('oxa-file://localhost/take/' + record.transfer, { method: 'POST' });
}
window.__bench = { base, layerPicture };
return { sum };`;

// The document for one run: one layer named as a plain image, or `layers`
// layers for a project, with the target already known.
const prepareBody = (target, layers) => `
const { base, layerPicture } = window.__bench;
const size = ${size};
const Layer = app.layers[0].constructor;
const made = [];
for (let k = 0; k < ${layers}; k++) {
  const layer = new Layer(app.compositor, ${layers} === 1 ? 'Image' : 'Layer ' + (k + 1), size, size);
  app.compositor.writePixels(layer.target, layerPicture(base, size, size, k));
  made.push(layer);
}
app.replaceDocument(size, size, made, 0, ${JSON.stringify(target.name)}, ${JSON.stringify(target)});
app.requestRender();
// What opening the file or the export's save dialog readies beforehand.
await app.files.prepareExport?.(${JSON.stringify(target.format)});
await new Promise((resolve) => setTimeout(resolve, 200));
// A real document's layers were drawn long before: nothing of their upload
// is still waiting on the GPU.
for (const layer of made) app.compositor.readRegionPixels(layer.target, 0, 0, 1, 1);
return null;`;

// A web view that has not drawn for a while gives no frames until it draws
// again: the watch first draws until 300 ms pass without a gap over 100 ms
// (or ten tries), and the first gap counts from the start of the save.
const runBody = `
let longest = 0;
let last = performance.now();
let watching = true;
const tick = () => {
  const now = performance.now();
  longest = Math.max(longest, now - last);
  last = now;
  if (watching) requestAnimationFrame(tick);
};
requestAnimationFrame(tick);
let idle = Infinity;
for (let tries = 0; tries < 10 && idle > 100; tries++) {
  app.requestRender();
  longest = 0;
  await new Promise((resolve) => setTimeout(resolve, 300));
  idle = Math.max(longest, performance.now() - last);
}
longest = 0;
const start = performance.now();
last = start;
await app.files.saveDocument();
const ms = performance.now() - start;
// The gap that the save's end closes counts too.
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
watching = false;
return { ms, longestGap: longest, notice: document.getElementById('status-msg').textContent };`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const folder = mkdtempSync(join(tmpdir(), 'oxapaint-export-bench-'));
const cleanups = [() => rmSync(folder, { recursive: true, force: true })];
try {
  // The raw layer bytes (bottom row first) and the straight picture (top row
  // first) that the reference encoders read; opaque, so only the rows turn.
  const base = photoLike(size, size, 1);
  let sum = 0;
  for (let i = 0; i < base.length; i += 4093) sum = (sum * 31 + base[i]) >>> 0;
  const straight = Buffer.alloc(imageBytes);
  const row = size * 4;
  for (let y = 0; y < size; y++) straight.set(base.subarray((size - 1 - y) * row, (size - y) * row), y * row);
  const straightPath = join(folder, 'straight.rgba');
  writeFileSync(straightPath, straight);
  const layerFiles = [];
  for (let k = 0; k < 8; k++) {
    const file = join(folder, `layer-${k}.raw`);
    writeFileSync(file, layerPicture(base, size, size, k));
    layerFiles.push(file);
  }

  const targets = {
    png: { path: join(folder, 'export.png'), name: 'export.png', format: 'png' },
    jpg: { path: join(folder, 'export.jpg'), name: 'export.jpg', format: 'jpg' },
    webp: { path: join(folder, 'export.webp'), name: 'export.webp', format: 'webp' },
    save1: { path: join(folder, 'one.oxap'), name: 'one.oxap', format: 'oxap' },
    save8: { path: join(folder, 'eight.oxap'), name: 'eight.oxap', format: 'oxap' },
  };
  for (const target of Object.values(targets)) writeFileSync(target.path, 'placeholder');

  const reference = startReference(straightPath);
  cleanups.unshift(() => reference.close());
  const editor = await startEditor();
  cleanups.unshift(() => editor.close());
  const webProcess = editorProcesses().web;

  const setup = await editor.runJs(setupBody(Object.values(targets).map((t) => t.path)), 900_000);
  if (setup.sum !== sum) throw new Error('the page made another picture than node');

  const cases = [
    { key: 'png', layers: 1, reference: { op: 'png', out: join(folder, 'pil.png') } },
    { key: 'jpg', layers: 1, reference: { op: 'jpg', out: join(folder, 'pil.jpg') } },
    { key: 'webp', layers: 1, reference: { op: 'webp', out: join(folder, 'pil.webp') } },
    { key: 'save1', layers: 1, reference: { op: 'zlib', inputs: layerFiles.slice(0, 1) } },
    { key: 'save8', layers: 8, reference: { op: 'zlib', inputs: layerFiles } },
  ];
  const chosen = cases.filter(({ key }) => !only || only.includes(key));
  const results = Object.fromEntries(chosen.map(({ key }) => [key, { ms: [], refMs: [], bytes: 0, refBytes: 0, gap: [], memory: [] }]));
  for (let round = 0; round < rounds; round++) {
    for (const c of chosen) {
      const result = results[c.key];
      const target = targets[c.key];
      await editor.runJs(prepareBody(target, c.layers), 900_000);
      const before = statusKiB(webProcess, 'VmRSS');
      resetPeak(webProcess);
      const run = await editor.runJs(runBody, 900_000);
      const peak = statusKiB(webProcess, 'VmHWM');
      if (run.notice !== `Saved ${target.name}`) throw new Error(`${c.key}: ${run.notice}`);
      const ref = await reference.run(c.reference);
      result.ms.push(run.ms);
      result.gap.push(run.longestGap);
      result.memory.push((peak - before) * 1024);
      result.refMs.push(ref.ms);
      result.bytes = statSync(target.path).size;
      result.refBytes = ref.bytes;
      console.log(`round ${round + 1} ${c.key.padEnd(5)} editor ${run.ms.toFixed(0).padStart(6)} ms, reference ${ref.ms.toFixed(0).padStart(6)} ms, ` +
        `longest frame gap ${run.longestGap.toFixed(0)} ms, web process +${((peak - before) / 1024).toFixed(0)} MiB`);
    }
  }

  console.log(`\n${size}² photo-like picture, ${rounds} interleaved rounds, medians:`);
  const line = (label, key, refLabel, limit, extra = () => '') => {
    const r = results[key];
    if (!r) return;
    const ratio = median(r.ms) / median(r.refMs);
    console.log(`  ${label.padEnd(22)} ${median(r.ms).toFixed(0).padStart(6)} ms  ${refLabel.padEnd(26)} ${median(r.refMs).toFixed(0).padStart(6)} ms` +
      `  ratio ${ratio.toFixed(2)} (target ≤ ${limit})${extra(r)}`);
  };
  const sizes = (r) => `; ${(r.bytes / MiB).toFixed(1)} MiB vs ${(r.refBytes / MiB).toFixed(1)} MiB`;
  line('export PNG', 'png', 'PIL compress level 6', '1.0',
    (r) => `${sizes(r)}, bytes ratio ${(r.bytes / r.refBytes).toFixed(3)} (target ≤ 1.05)`);
  line('export JPEG', 'jpg', 'PIL quality 92', '1.5', sizes);
  line('export WebP lossless', 'webp', 'PIL lossless method 0', '1.0', sizes);
  line('project save, 1 layer', 'save1', 'zlib level 6, one thread', '0.5', (r) => `; file ${(r.bytes / MiB).toFixed(1)} MiB`);
  line('project save, 8 layers', 'save8', 'zlib level 6, one thread', '0.5', (r) => `; file ${(r.bytes / MiB).toFixed(1)} MiB`);
  const gaps = Object.entries(results).map(([key, r]) => `${key} ${Math.max(...r.gap).toFixed(0)}`);
  console.log(`  longest frame gap (ms, worst round): ${gaps.join(', ')} (target ≤ 250)`);
  const memory = ['png', 'jpg', 'webp'].filter((key) => results[key]).map((key) => `${key} +${(Math.max(...results[key].memory) / MiB).toFixed(0)}`);
  console.log(`  web process peak above its base during an export (MiB, worst round): ${memory.join(', ')} ` +
    `(target ≤ 3 × ${(imageBytes / MiB).toFixed(0)} = ${(3 * imageBytes / MiB).toFixed(0)})`);
} finally {
  for (const cleanup of cleanups) await cleanup();
}
