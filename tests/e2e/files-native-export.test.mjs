// Flat export and project save through the real editor, made natively:
// every premultiplied pair exports with the flat-output rounding, JPEG
// decodes as the web view's own canvas encodes the same pixels, and a saved
// project is plain zlib per layer that the page's reader opens. Decoded by
// PIL (Debian's /usr/bin/python3) and node's zlib, independently.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { mcpSession } from './harness/mcp-session.mjs';

const PYTHON = '/usr/bin/python3';
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxa-native-export-'));
after(() => fs.rmSync(folder, { recursive: true, force: true }));
const { tool, page } = mcpSession();

// A file the page may write to, as an opened file is.
async function writableTarget(name) {
  const file = path.join(folder, name);
  fs.writeFileSync(file, 'placeholder');
  await page(`
    const record = await window.__oxaShell.invoke('read_image_file_bytes', { path: ${JSON.stringify(file)} });
    await fetch('oxa-file://localhost/take/' + record.transfer, { method: 'POST' });
    return null;`);
  return file;
}

// Replaces the document with layers of raw pixels (premultiplied, bottom
// row first, Base64) whose save target is file, then saves it as Save does
// without a dialog; answers the notice.
async function saveWith(file, width, height, layers, names = ['Image']) {
  const format = path.extname(file).slice(1).replace('jpeg', 'jpg');
  return page(`
    const Layer = app.layers[0].constructor;
    const made = ${JSON.stringify(layers)}.map((base64, k) => {
      const layer = new Layer(app.compositor, ${JSON.stringify(names)}[k], ${width}, ${height});
      app.compositor.writePixels(layer.target, Uint8Array.fromBase64(base64));
      return layer;
    });
    const target = { path: ${JSON.stringify(file)}, name: ${JSON.stringify(path.basename(file))}, format: ${JSON.stringify(format)} };
    app.replaceDocument(${width}, ${height}, made, 0, target.name, target);
    await app.files.saveDocument();
    return document.getElementById('status-msg').textContent;`);
}

// Every pixel PIL decodes, as RGBA (top row first) in one buffer.
function pilPixels(file) {
  const script = 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); sys.stdout.buffer.write(im.format.encode() + b"\\n" + im.convert("RGBA").tobytes())';
  const out = execFileSync(PYTHON, ['-c', script, file], { maxBuffer: 1 << 28 });
  const newline = out.indexOf(10);
  return { format: out.subarray(0, newline).toString(), pixels: out.subarray(newline + 1) };
}

// c × 255 / a to the nearest integer, halves to even, at most 255.
function straight(c, a) {
  const scaled = c * 255;
  let value = Math.floor(scaled / a);
  const twiceRest = 2 * (scaled % a);
  if (twiceRest > a || (twiceRest === a && value % 2 === 1)) value += 1;
  return Math.min(255, value);
}

// Every premultiplied (c, a) with 1 ≤ a and c ≤ a, one pair a pixel in
// red (and mirrored in green), laid out as one image; the rest transparent.
const PAIRS_WIDTH = 256;
function allPairs() {
  const pairs = [];
  for (let a = 1; a < 256; a++) for (let c = 0; c <= a; c++) pairs.push([c, a]);
  const height = Math.ceil(pairs.length / PAIRS_WIDTH);
  const raw = Buffer.alloc(PAIRS_WIDTH * height * 4);
  const expected = Buffer.alloc(raw.length);
  pairs.forEach(([c, a], i) => {
    const x = i % PAIRS_WIDTH;
    const y = Math.floor(i / PAIRS_WIDTH);
    // Raw rows run bottom first; the file's rows top first.
    const at = ((height - 1 - y) * PAIRS_WIDTH + x) * 4;
    raw.set([c, a - c, c >> 1, a], at);
    expected.set([straight(c, a), straight(a - c, a), straight(c >> 1, a), a], (y * PAIRS_WIDTH + x) * 4);
  });
  return { count: pairs.length, height, raw, expected };
}

function firstDifference(actual, expected, width) {
  for (let i = 0; i < expected.length; i++) {
    if (actual[i] !== expected[i]) {
      const pixel = i >> 2;
      return `pixel (${pixel % width}, ${Math.floor(pixel / width)}): ${[...actual.subarray(pixel * 4, pixel * 4 + 4)]} ` +
        `instead of ${[...expected.subarray(pixel * 4, pixel * 4 + 4)]}`;
    }
  }
  return null;
}

test('every premultiplied pair exports as PNG and WebP with its straight value, halves to even', async () => {
  const { count, height, raw, expected } = allPairs();
  assert.equal(count, 32895);
  for (const name of ['pairs.png', 'pairs.webp']) {
    const file = await writableTarget(name);
    assert.equal(await saveWith(file, PAIRS_WIDTH, height, [raw.toString('base64')]), `Saved ${name}`);
    const decoded = pilPixels(file);
    assert.equal(decoded.format, name.endsWith('.png') ? 'PNG' : 'WEBP');
    assert.equal(decoded.pixels.length, expected.length);
    assert.equal(firstDifference(decoded.pixels, expected, PAIRS_WIDTH), null, name);
  }
  // The same through the composite of two layers, by save_image (the
  // automation export, its answer made natively too).
  const composite = path.join(folder, 'composite.png');
  await page(`
    const Layer = app.layers[0].constructor;
    app.layers.push(new Layer(app.compositor, 'Empty', ${PAIRS_WIDTH}, ${height}));
    return null;`);
  const saved = await tool('save_image', { path: composite });
  assert.equal(saved.error, undefined, saved.error);
  assert.equal(firstDifference(pilPixels(composite).pixels, expected, PAIRS_WIDTH), null, 'composite');
});

test('a JPEG export decodes within 1 of the web view\'s own canvas JPEG of the same pixels over white', async () => {
  // Shading, noise, hard edges and every kind of alpha: opaque, partial
  // and transparent; the tall picture's planes travel in several bands.
  for (const [width, height] of [[203, 141], [61, 600]]) {
    const raw = Buffer.alloc(width * height * 4);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const a = x < 40 ? 255 : x < 60 ? 0 : Math.min(255, (y * 2 + x) & 255);
        const noise = ((x * 73856093) ^ (y * 19349663)) & 15;
        const colour = [(x * 5 + noise) & 255, (y * 3 + (x > 120 ? 90 : 0)) & 255, (noise * 9 + x + y) & 255];
        raw.set([...colour.map((v) => Math.round((v * a) / 255)), a], ((height - 1 - y) * width + x) * 4);
      }
    }
    const file = await writableTarget(`photo-${width}.jpg`);
    assert.equal(await saveWith(file, width, height, [raw.toString('base64')]), `Saved photo-${width}.jpg`);
    // Today's way: the straight pixels on a canvas, white behind, toBlob.
    const reference = await page(`
      const image = app.files.pixels.straightTopDown(Uint8Array.fromBase64(${JSON.stringify(raw.toString('base64'))}), ${width}, ${height});
      const canvas = document.createElement('canvas');
      canvas.width = ${width};
      canvas.height = ${height};
      const context = canvas.getContext('2d');
      context.putImageData(new ImageData(image, ${width}, ${height}), 0, 0);
      context.globalCompositeOperation = 'destination-over';
      context.fillStyle = '#fff';
      context.fillRect(0, 0, ${width}, ${height});
      const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', 0.92));
      return new Uint8Array(await blob.arrayBuffer()).toBase64();`);
    const referenceFile = path.join(folder, `canvas-${width}.jpg`);
    fs.writeFileSync(referenceFile, Buffer.from(reference, 'base64'));
    const ours = pilPixels(file);
    const theirs = pilPixels(referenceFile);
    assert.equal(ours.format, 'JPEG');
    assert.equal(ours.pixels.length, theirs.pixels.length);
    let largest = 0;
    for (let i = 0; i < ours.pixels.length; i++) largest = Math.max(largest, Math.abs(ours.pixels[i] - theirs.pixels[i]));
    assert.ok(largest <= 1, `${width} × ${height}: decoded pixels differ by up to ${largest}`);
    const bytes = fs.readFileSync(file);
    assert.deepEqual([...bytes.subarray(0, 3)], [0xff, 0xd8, 0xff]);
  }
});

test('a saved project is plain zlib per layer, opens with the page\'s reader and is what the recent files keep', async () => {
  // Large enough that the layer is deflated in several pieces natively.
  const width = 700;
  const height = 600;
  const layers = [0, 1].map((k) => {
    const raw = Buffer.alloc(width * height * 4);
    for (let i = 0; i < raw.length; i += 4) {
      const a = k === 0 ? 255 : (i >> 4) & 255;
      raw.set([((i >> 2) * 7 + k) % (a + 1), (i >> 9) % (a + 1), (i >> 13) % (a + 1), a], i);
    }
    return raw;
  });
  const file = await writableTarget('picture.oxap');
  const notice = await saveWith(file, width, height, layers.map((raw) => raw.toString('base64')), ['Background', 'Paint']);
  assert.equal(notice, 'Saved picture.oxap');

  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(0, 8).toString('latin1'), 'OXAP0001');
  const headerLength = bytes.readUInt32LE(8);
  const headerText = bytes.subarray(12, 12 + headerLength).toString('utf8');
  const header = JSON.parse(headerText);
  assert.deepEqual(Object.keys(header), ['width', 'height', 'activeIndex', 'layers']);
  assert.deepEqual(header.layers.map((l) => [l.name, Object.keys(l)]),
    [['Background', ['name', 'visible', 'opacity', 'blendMode', 'bytes']], ['Paint', ['name', 'visible', 'opacity', 'blendMode', 'bytes']]]);
  let offset = 12 + headerLength;
  header.layers.forEach((entry, k) => {
    const stream = bytes.subarray(offset, offset + entry.bytes);
    offset += entry.bytes;
    assert.ok(zlib.inflateSync(stream).equals(layers[k]), `layer ${k} does not inflate to its pixels`);
  });
  assert.equal(offset, bytes.length);

  // The page's reader opens the file; the recent entry, opened from the
  // bytes it stores, gives the same layers.
  const digest = (data) => createHash('sha256').update(data).digest('base64');
  const reopened = await page(`
    const digest = async (data) => new Uint8Array(await crypto.subtle.digest('SHA-256', data)).toBase64();
    const record = await window.__oxaShell.invoke('read_image_file_bytes', { path: ${JSON.stringify(file)} });
    const bytes = new Uint8Array(await (await fetch('oxa-file://localhost/take/' + record.transfer, { method: 'POST' })).arrayBuffer());
    const project = await app.files.readProject(bytes);
    const read = await Promise.all(project.layers.map((l) => digest(l.pixels)));
    const listed = await call('recent_files', {});
    const opened = await call('recent_files', { action: 'open', index: 0 });
    const recent = await Promise.all(app.layers.map((l) => digest(app.compositor.readPixels(l.target))));
    return { size: [project.width, project.height], read, first: listed.value.files[0].name, opened: opened.value, recent };`);
  assert.deepEqual(reopened.size, [width, height]);
  assert.deepEqual(reopened.read, layers.map(digest));
  assert.equal(reopened.first, 'picture.oxap');
  assert.deepEqual(reopened.opened, { opened: 'picture.oxap' });
  assert.deepEqual(reopened.recent, layers.map(digest));
});

test('a project of many small layers saves whole, and refused writes show the native sentence', async () => {
  const width = 30;
  const height = 20;
  const count = 64;
  const layers = Array.from({ length: count }, (_, k) => {
    const raw = Buffer.alloc(width * height * 4);
    for (let i = 0; i < raw.length; i += 4) raw.set([k, (i >> 2) & 255, 0, 255], i);
    return raw;
  });
  const file = await writableTarget('many.oxap');
  const names = layers.map((_, k) => `Layer ${k}`);
  assert.equal(await saveWith(file, width, height, layers.map((raw) => raw.toString('base64')), names), 'Saved many.oxap');
  const bytes = fs.readFileSync(file);
  const headerLength = bytes.readUInt32LE(8);
  const header = JSON.parse(bytes.subarray(12, 12 + headerLength).toString('utf8'));
  assert.equal(header.layers.length, count);
  let offset = 12 + headerLength;
  header.layers.forEach((entry, k) => {
    assert.ok(zlib.inflateSync(bytes.subarray(offset, offset + entry.bytes)).equals(layers[k]), `layer ${k}`);
    offset += entry.bytes;
  });

  // A path never opened or chosen: each native writer refuses it.
  const refused = 'Could not save image: Choose the image with Open or Save As before saving to it.';
  for (const name of ['never.png', 'never.jpg', 'never.oxap']) {
    const notice = await saveWith(path.join(folder, name), 4, 4, [Buffer.alloc(64, 200).toString('base64')]);
    assert.equal(notice, refused, name);
    assert.equal(fs.existsSync(path.join(folder, name)), false, name);
  }
});
