// Files through the real page: the project codec in the web view, open_image,
// save_image, view_image and export through MCP, checked with PIL, and the
// files named at launch.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { connectStdio } from './harness/mcp.mjs';

const PYTHON = '/usr/bin/python3';
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxa-files-'));
const cleanups = [];
let client;

// Starts one editor with photo.png named at launch, as `--mcp photo.png`.
const photo = path.join(folder, 'photo.png');
before(async () => {
  execFileSync(PYTHON, ['-c', `from PIL import Image; Image.new('RGBA', (37, 23), (10, 200, 30, 255)).save(${JSON.stringify(photo)})`]);
  ({ client } = await connectStdio({ after: (fn) => cleanups.push(fn) }, { args: [photo] }));
});
after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
  fs.rmSync(folder, { recursive: true, force: true });
});

async function tool(name, args = {}) {
  const reply = await client.callTool({ name, arguments: args }, undefined, { timeout: 120_000 });
  const text = reply.content?.find((item) => item.type === 'text')?.text ?? '';
  return reply.isError ? { error: text } : { text, content: reply.content, value: safeJson(text) };
}
function safeJson(text) {
  try { return JSON.parse(text); } catch { return null; }
}
async function page(code) {
  const reply = await tool('run_js', { code });
  if (reply.error) throw new Error(`run_js failed: ${reply.error}`);
  return reply.value.result;
}
// What PIL sees in a file: format, size and the pixels asked for.
function pil(file, points = []) {
  const script = `import json,sys; from PIL import Image
im = Image.open(sys.argv[1]); fmt = im.format; im = im.convert('RGBA')
print(json.dumps({'format': fmt, 'size': im.size, 'pixels': [im.getpixel((x, y)) for x, y in json.loads(sys.argv[2])]}))`;
  return JSON.parse(execFileSync(PYTHON, ['-c', script, file, JSON.stringify(points)]).toString());
}

test('the first agent command sees the file named at launch, not the start-up document', async (t) => {
  const state = (await tool('get_state')).value;
  const notice = await page("return document.getElementById('status-msg').textContent;");
  if (/read_image_file is not available in this build/.test(notice)) {
    // The launch drain already ran (and failed to read) before get_state
    // answered; the native read command arrives separately.
    t.skip('the native read_image_file command is not built yet');
    return;
  }
  assert.equal(state.document.width, 37, notice);
  assert.equal(state.document.height, 23);
  const title = await page('return [document.title, app.documentSession.file, app.layers.map((l) => l.name)];');
  assert.deepEqual(title, ['photo.png — Oxa Paint', { path: photo, name: 'photo.png', format: 'png' }, ['Image']]);
});

test('the web view\'s decompressor path refuses cut and extended streams, and projects round-trip through workers', async () => {
  const result = await page(`
    const { readProject, writeProject } = app.files;
    const layers = [];
    const make = (name, props, fill) => {
      const layer = new app.layers[0].constructor(app.compositor, name, 5, 3);
      Object.assign(layer, props);
      const bytes = new Uint8Array(60);
      for (let i = 0; i < 60; i += 4) { const a = (i * 13 + fill) % 256; bytes[i] = (a * 3) >> 2; bytes[i + 1] = a >> 1; bytes[i + 2] = 0; bytes[i + 3] = a; }
      app.compositor.writePixels(layer.target, bytes);
      return { layer, bytes };
    };
    const saved = app.compositor.width;
    app.compositor.resize(5, 3);
    const made = [make('a', {}, 1), make('b', { visible: false, opacity: 0.35, blendMode: 11 }, 90), make('c', { blendMode: 5 }, 200)];
    const fake = { compositor: app.compositor, layers: made.map((m) => m.layer), activeIndex: 2 };
    const blob = await writeProject(fake);
    const project = await readProject(blob);
    const same = project.layers.every((l, i) => l.pixels.every((v, k) => v === made[i].bytes[k]));
    const props = project.layers.map((l) => [l.name, l.visible, l.opacity, l.blendMode]);
    const bytes = new Uint8Array(await blob.arrayBuffer());
    // The same file cut by one byte, and with a byte after the last stream's
    // zlib end inside its range (its length grown by one).
    const n = new DataView(bytes.buffer).getUint32(8, true);
    const header = JSON.parse(new TextDecoder().decode(bytes.subarray(12, 12 + n)));
    const grown = { ...header, layers: header.layers.map((e, i) => (i === 2 ? { ...e, bytes: e.bytes + 1 } : e)) };
    const text = new TextEncoder().encode(JSON.stringify(grown));
    const extended = new Uint8Array(12 + text.length + bytes.length - 12 - n + 1);
    extended.set(bytes.subarray(0, 8)); new DataView(extended.buffer).setUint32(8, text.length, true);
    extended.set(text, 12); extended.set(bytes.subarray(12 + n), 12 + text.length);
    const outcome = async (b) => { try { await readProject(b); return 'ok'; } catch (e) { return e.message; } };
    // The page's own decompressor, without the codec's checks around it.
    const raw = async (b) => { try { await new Response(new Blob([b]).stream().pipeThrough(new DecompressionStream('deflate'))).arrayBuffer(); return 'ok'; } catch { return 'refused'; } };
    const stream = bytes.subarray(bytes.length - header.layers[2].bytes);
    const withExtra = new Uint8Array(stream.length + 1); withExtra.set(stream);
    for (const m of made) m.layer.dispose();
    app.compositor.resize(saved, app.layers[0].target.height);
    app.onDocumentResized();
    return { same, props, active: project.activeIndex, cut: await outcome(bytes.subarray(0, bytes.length - 1)),
      extended: await outcome(extended), rawCut: await raw(stream.subarray(0, stream.length - 1)), rawExtra: await raw(withExtra),
      workers: typeof Worker === 'function' };
  `);
  assert.equal(result.same, true);
  assert.deepEqual(result.props, [['a', true, 1, 0], ['b', false, 0.35, 11], ['c', true, 1, 5]]);
  assert.equal(result.active, 2);
  const damaged = 'This Oxa Paint project is damaged or uses an unsupported version.';
  assert.equal(result.cut, damaged);
  assert.equal(result.extended, damaged);
  assert.equal(result.rawCut, 'refused');
  // Recorded for the notes: whether the web view itself refuses bytes after
  // a stream's end (the codec refuses them either way).
  console.log(`web view decompressor with a byte after the stream: ${result.rawExtra}`);
  assert.equal(result.workers, true);
});

test('open_image, save_image and export through the real page, checked with PIL', async () => {
  const source = path.join(folder, 'source.png');
  execFileSync(PYTHON, ['-c', `from PIL import Image
im = Image.new('RGBA', (40, 20), (0, 0, 0, 0))
for x in range(20): im.putpixel((x, 0), (255, 0, 0, 255))
im.save(${JSON.stringify(source)})`]);
  const opened = await tool('open_image', { path: source });
  assert.deepEqual(opened.value.state.document, { width: 40, height: 20 }, opened.text);

  const written = {};
  for (const extension of ['png', 'jpg', 'webp']) {
    const target = path.join(folder, `out.${extension}`);
    const reply = await tool('save_image', { path: target });
    assert.equal(reply.error, undefined, reply.error);
    written[extension] = pil(target, [[0, 0], [30, 10]]);
  }
  assert.deepEqual(written.png, { format: 'PNG', size: [40, 20], pixels: [[255, 0, 0, 255], [0, 0, 0, 0]] });
  assert.equal(written.webp.format, 'WEBP');
  assert.deepEqual(written.webp.pixels, [[255, 0, 0, 255], [0, 0, 0, 0]]);
  assert.equal(written.jpg.format, 'JPEG');
  // The transparent area is white under JPEG.
  assert.ok(written.jpg.pixels[1].slice(0, 3).every((c) => c >= 250), JSON.stringify(written.jpg));

  // Import as a layer.
  assert.equal((await tool('open_image', { path: source, as: 'layer' })).error, undefined);
  assert.deepEqual(await page('return [app.layers.map((l) => l.name), app.activeIndex];'), [['Image', 'Imported image'], 1]);
});

test('export sizes, scales and regions follow their arguments', async () => {
  await page('app.newDocument(4000, 1000); return null;');
  const cases = [
    [{ max_size: 1024 }, [1024, 256]],
    [{ max_size: 8000 }, [4000, 1000]],
    [{ max_size: 0 }, [4000, 1000]],
    [{ max_size: 8 }, 'max_size must be between 16 and 8192 (got 8)'],
    [{ region: { x: 3990, y: 0, width: 11, height: 5 } }, 'region.width must be between 1 and 10 (got 11)'],
    [{ region: { x: 10, y: 20, width: 30, height: 40 }, max_size: 20 }, [15, 20]],
  ];
  for (const [args, expected] of cases) {
    const reply = await page(`const r = await call('export', ${JSON.stringify(args)}); return r.ok ? [r.value.width, r.value.height] : r.error;`);
    assert.deepEqual(reply, expected, JSON.stringify(args));
  }
  const jpeg = await page(`const r = await call('export', { format: 'jpeg', max_size: 16 }); return [r.value.mime_type, r.value.source];`);
  assert.deepEqual(jpeg, ['image/jpeg', { x: 0, y: 0, width: 4000, height: 1000 }]);

  const view = await tool('view_image', { max_size: 1024 });
  assert.equal(view.error, undefined, view.error);
  assert.equal(view.content[0].type, 'image');
  assert.equal(view.text, 'Showing document area x=0 y=0 4000×1000 at 1024×256');
});

test('a premultiplied pixel exports un-premultiplied with halves to even, and the forced WebP fallback is lossless', async () => {
  await page(`
    app.newDocument(2, 1, { background: 'none' });
    app.compositor.writePixels(app.layers[0].target, new Uint8Array([100, 50, 0, 200, 0, 0, 0, 0]));
    return null;`);
  const png = path.join(folder, 'half.png');
  assert.equal((await tool('save_image', { path: png })).error, undefined);
  assert.deepEqual(pil(png, [[0, 0], [1, 0]]).pixels, [[128, 64, 0, 200], [0, 0, 0, 0]]);

  await page('app.files.options.nativeWebp = true; return null;');
  const webp = path.join(folder, 'fallback.webp');
  assert.equal((await tool('save_image', { path: webp })).error, undefined);
  await page('app.files.options.nativeWebp = false; return null;');
  const bytes = fs.readFileSync(webp);
  assert.deepEqual([bytes.subarray(0, 4).toString(), bytes.subarray(8, 12).toString(), bytes.subarray(12, 16).toString()], ['RIFF', 'WEBP', 'VP8L']);
  assert.deepEqual(pil(webp, [[0, 0]]).pixels, [[128, 64, 0, 200]]);
});

// A one-part scan-line OpenEXR file without compression, 1 × 3 of FLOAT
// R, G, B, A: rows top to bottom hold 0.5, -1 and 4 in every colour.
function exrFile(width, height, rowValues) {
  const attribute = (name, type, value) => {
    const size = Buffer.alloc(4); size.writeInt32LE(value.length);
    return Buffer.concat([Buffer.from(`${name}\0${type}\0`, 'latin1'), size, value]);
  };
  const channel = (name) => { const b = Buffer.alloc(16); b.writeInt32LE(2, 0); b.writeInt32LE(1, 8); b.writeInt32LE(1, 12); return Buffer.concat([Buffer.from(`${name}\0`), b]); };
  const ints = (...values) => { const b = Buffer.alloc(values.length * 4); values.forEach((v, i) => b.writeInt32LE(v, i * 4)); return b; };
  const floats = (...values) => { const b = Buffer.alloc(values.length * 4); values.forEach((v, i) => b.writeFloatLE(v, i * 4)); return b; };
  const header = Buffer.concat([
    Buffer.from([0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0]),
    attribute('channels', 'chlist', Buffer.concat([channel('A'), channel('B'), channel('G'), channel('R'), Buffer.from([0])])),
    attribute('compression', 'compression', Buffer.from([0])),
    attribute('dataWindow', 'box2i', ints(0, 0, width - 1, height - 1)),
    attribute('displayWindow', 'box2i', ints(0, 0, width - 1, height - 1)),
    attribute('lineOrder', 'lineOrder', Buffer.from([0])),
    attribute('pixelAspectRatio', 'float', floats(1)),
    attribute('screenWindowCenter', 'v2f', floats(0, 0)),
    attribute('screenWindowWidth', 'float', floats(1)),
    Buffer.from([0]),
  ]);
  const lineBytes = width * 4 * 4;
  const offsets = Buffer.alloc(height * 8);
  const first = header.length + offsets.length;
  const lines = [];
  for (let y = 0; y < height; y++) {
    offsets.writeBigUInt64LE(BigInt(first + y * (8 + lineBytes)), y * 8);
    const v = rowValues[y];
    const row = floats(...Array(width).fill(1), ...Array(width).fill(v), ...Array(width).fill(v), ...Array(width).fill(v));
    lines.push(ints(y, lineBytes), row);
  }
  return Buffer.concat([header, offsets, ...lines]);
}

test('an OpenEXR image draws in sRGB with the top row on top, and an oversized one is refused from its header', async () => {
  const small = exrFile(1, 3, [0.5, -1, 4]).toString('base64');
  const opened = await tool('open_image', { base64: small, name: 'light.exr' });
  assert.equal(opened.error, undefined, opened.error);
  const rows = await page('return [0, 1, 2].map((y) => Array.from(app.compositor.readRegionStraight(app.layers[0].target, 0, y, 1, 1)));');
  assert.deepEqual(rows, [[188, 188, 188, 255], [0, 0, 0, 255], [255, 255, 255, 255]]);

  // The header claims 20000 × 10 and carries no pixels at all.
  const huge = exrFile(20000, 10, []).subarray(0, 400).toString('base64');
  const refused = await tool('open_image', { base64: huge, name: 'huge.exr' });
  assert.match(refused.error, /The image is 20000 × 10 pixels; the editor opens images of up to \d+ pixels on a side and 64 megapixels\./);
});

test('importing a project asks for Open; a project opens with its layers', async () => {
  const refused = await tool('open_image', { base64: Buffer.from('OXAP0001').toString('base64'), name: 'x.oxap', as: 'layer' });
  assert.match(refused.error, /Use Open for an Oxa Paint project\./);
  const opened = await page(`
    app.newDocument(3, 2);
    const blob = await app.files.writeProject(app);
    const file = new File([blob], 'picture.oxap');
    await app.files.openFile(file);
    return [document.title, app.layers.length, app.compositor.width, app.documentSession.file, app.history.dirty];`);
  assert.deepEqual(opened, ['picture.oxap — Oxa Paint', 1, 3, null, false]);
});

test('a changed document asks before a dropped file replaces it; Cancel keeps it, "Open image" opens', async () => {
  const png = fs.readFileSync(photo).toString('base64');
  const result = await page(`
    app.newDocument(64, 48);
    app.history.markDirty();
    const file = new File([Uint8Array.fromBase64(${JSON.stringify(png)})], 'dropped.png');
    const answer = async (value) => {
      const opening = app.files.openRequestedFiles([file]);
      await new Promise((resolve) => setTimeout(resolve, 50));
      const dialog = document.querySelector('dialog[open]');
      const seen = dialog && {
        text: dialog.querySelector('p').textContent,
        buttons: [...dialog.querySelectorAll('.dialog-actions button')].map((b) => [b.textContent, b.value]),
        focused: document.activeElement.textContent,
      };
      dialog.querySelector('button[value="' + value + '"]').click();
      await opening;
      return { seen, size: [app.compositor.width, app.compositor.height], dirty: app.history.dirty, left: document.querySelectorAll('dialog.question-dialog:not([id])').length };
    };
    return [await answer('cancel'), await answer('open')];`);
  const seen = {
    text: 'Open this image and discard changes to the current image?',
    buttons: [['Cancel', 'cancel'], ['Open image', 'open']],
    focused: 'Cancel',
  };
  assert.deepEqual(result, [
    { seen, size: [64, 48], dirty: true, left: 0 },
    { seen, size: [37, 23], dirty: false, left: 0 },
  ]);
});
