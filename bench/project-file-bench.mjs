// Project file and export figures through the real page (run under xvfb-run):
//   node bench/project-file-bench.mjs [--size 4096] [--layers 8]
// Save: writeProject (read-backs, then every layer compressed on workers)
// against compressing the same layer bytes one after another on the page
// thread (the engine's zlib at its default level 6). Open: readProject
// against inflating the same streams one after another. Export: PNG, JPEG
// and WebP of the whole canvas with the read-back and un-premultiply parts,
// and view_image's page side at max_size 1024.
import { startEditor } from '../tests/e2e/engine-program.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const size = arg('size', 4096);
const layerCount = arg('layers', 8);

const body = `
const size = ${size}, count = ${layerCount};
const ms = (t0) => Math.round(performance.now() - t0);
app.newDocument(size, size);
const LayerClass = app.layers[0].constructor;
// Layers with varied content, so compression has real work.
for (let i = 1; i < count; i++) {
  const layer = new LayerClass(app.compositor, 'L' + i, size, size);
  for (let k = 0; k < 60; k++) {
    app.brushEngine.fillEllipse(layer, (k * 677 + i * 131) % size, (k * 379 + i * 71) % size, 40 + k * 7, 30 + k * 5,
      { r: (k % 7) / 7, g: (i % 5) / 5, b: 0.5, a: 0.4 + (k % 5) / 10 });
  }
  app.layers.push(layer);
}
const raw = app.layers.map((l) => app.compositor.readPixels(l.target));
const one = async (bytes, Stream, format) => new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(new Stream('deflate'))).arrayBuffer());
let t = performance.now();
const streams = [];
for (const bytes of raw) streams.push(await one(bytes, CompressionStream));
const serialDeflate = ms(t);
t = performance.now();
for (const s of streams) await one(s, DecompressionStream);
const serialInflate = ms(t);
t = performance.now();
const blob = await app.files.writeProject(app);
const save = ms(t);
t = performance.now();
await app.files.readProject(blob);
const open = ms(t);

const exports = {};
t = performance.now();
const composite = app.compositor.composite(app.layers, { background: 'none' });
const rawComposite = app.compositor.readPixels(composite);
exports.readBackMs = ms(t);
t = performance.now();
const copy = new Uint8ClampedArray(rawComposite.length); copy.set(rawComposite);
exports.plainCopyMs = ms(t);
for (const format of ['png', 'jpg', 'webp']) {
  t = performance.now();
  const r = await call('export', { format });
  exports[format + 'Ms'] = ms(t);
  exports[format + 'Bytes'] = Math.round(r.value.base64.length * 3 / 4);
}
t = performance.now();
await call('export', { format: 'png', max_size: 1024, background: 'checker' });
exports.viewImagePageMs = ms(t);
return { size, count, fileBytes: blob.size, serialDeflate, save, serialInflate, open, exports };
`;

const editor = await startEditor();
try {
  // The un-premultiply loop alone, against a plain copy of the same bytes.
  const unpremultiply = await editor.runJs(`
    const n = ${size} * ${size} * 4, raw = new Uint8Array(n);
    for (let i = 0; i < n; i += 4) { raw[i] = 100; raw[i + 1] = 50; raw[i + 2] = 10; raw[i + 3] = (i >> 2) & 255; }
    const { straightTopDown } = app.files.pixels;
    let t = performance.now(); straightTopDown(raw, ${size}, ${size}); const loop = performance.now() - t;
    t = performance.now(); new Uint8ClampedArray(n).set(raw); const copy = performance.now() - t;
    return { loop: Math.round(loop), copy: Math.round(copy) };`, 900_000);
  const r = await editor.runJs(body, 900_000);
  console.log(`project ${r.size}×${r.size} × ${r.count} layers, file ${(r.fileBytes / 1048576).toFixed(1)} MiB`);
  console.log(`  save (workers): ${r.save} ms; layers deflated one by one: ${r.serialDeflate} ms; ratio ${(r.save / r.serialDeflate).toFixed(2)} (target ≤ 0.5)`);
  console.log(`  open: ${r.open} ms; streams inflated one by one: ${r.serialInflate} ms; ratio ${(r.open / r.serialInflate).toFixed(2)} (target ≤ 1.5)`);
  const e = r.exports;
  console.log(`export ${r.size}²: read-back ${e.readBackMs} ms; PNG ${e.pngMs} ms (${e.pngBytes} B), JPEG ${e.jpgMs} ms, WebP ${e.webpMs} ms (page side, with read-back, un-premultiply, encode, Base64)`);
  console.log(`un-premultiply ${size}²: ${unpremultiply.loop} ms, plain copy ${unpremultiply.copy} ms`);
  console.log(`view_image page side at max_size 1024: ${e.viewImagePageMs} ms`);
} finally {
  await editor.close();
}
