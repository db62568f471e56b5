// Damaged images by every way a file is opened: MCP open_image (as the
// document and as a layer), a file named at launch, and File → Open through
// the real file chooser. The web process used to die in the WebGL upload
// of an image whose decode had failed; now each gives "Could not decode
// image", leaves the document as it was, and the page goes on answering.
// And an OpenEXR file whose header gives its data window twice, which
// used to make the loader allocate gigabytes before the size was checked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { connectStdio } from './harness/mcp.mjs';
import { descendants, freePort, startApp, waitFor } from './harness/app.mjs';
import { startDesktop } from './harness/desktop.mjs';
import { connect, inPage } from './harness/window-page.mjs';
import { pngChunk } from '../web/support/png-fixtures.mjs';

const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxa-damaged-'));
after(() => fs.rmSync(folder, { recursive: true, force: true }));

// 74 bytes: signature, IHDR of a side × side RGBA image, and an IDAT with
// the first bytes of its image data; nothing else.
function cutPng(side) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(side, 0);
  header.writeUInt32BE(side, 4);
  header[8] = 8;
  header[9] = 6;
  const start = zlib.deflateSync(Buffer.alloc(64 * 1024, 0x55)).subarray(0, 29);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), pngChunk('IHDR', header), pngChunk('IDAT', start)]);
}

const damaged = {};
before(() => {
  for (const side of [1024, 8192]) {
    const file = path.join(folder, `cut-${side}.png`);
    fs.writeFileSync(file, cutPng(side));
    assert.equal(fs.statSync(file).size, 74);
    damaged[`a 74-byte PNG declaring ${side}²`] = file;
  }
  const webp = path.join(folder, 'whole.webp');
  execFileSync('/usr/bin/python3', ['-c', `from PIL import Image
im = Image.effect_noise((256, 256), 60).convert('RGB')
im.save(${JSON.stringify(webp)}, quality=80)`]);
  const bytes = fs.readFileSync(webp);
  for (const percent of [50, 90]) {
    const file = path.join(folder, `cut-${percent}.webp`);
    fs.writeFileSync(file, bytes.subarray(0, Math.floor((bytes.length * percent) / 100)));
    damaged[`a WebP cut at ${percent}%`] = file;
  }
});

// The document the damaged files must leave alone: its size, layers and
// every pixel.
const DOCUMENT = `
  const bytes = app.compositor.readPixels(app.layers[0].target);
  const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('');
  return { size: [app.compositor.width, app.compositor.height], layers: app.layers.map((l) => l.name), active: app.activeIndex, digest };`;
const MARKED_DOCUMENT = `
  app.newDocument(40, 30);
  app.brushEngine.fillRect(app.layers[0], 3, 4, 5, 6, { r: 1, g: 0, b: 0, a: 1 });
  app.requestRender();
  return null;`;

// A tool's outcome as {error, text}, and run_js's result, for one client.
function editorCalls(client) {
  const tool = async (name, args) => {
    const reply = await client.callTool({ name, arguments: args }, undefined, { timeout: 60000 });
    return { error: reply.isError, text: reply.content?.[0]?.text ?? '' };
  };
  const page = async (code) => JSON.parse((await tool('run_js', { code })).text).result;
  return { tool, page };
}

test('a damaged image given to open_image, as the document or as a layer, leaves the document and the page answering', async (t) => {
  const { client } = await connectStdio(t);
  const { tool, page } = editorCalls(client);
  await page(MARKED_DOCUMENT);
  const before = await page(DOCUMENT);
  for (const [label, file] of Object.entries(damaged)) {
    for (const as of ['document', 'layer']) {
      const opened = await tool('open_image', { path: file, as });
      assert.equal(opened.error, true, `${label} as ${as}`);
      assert.match(opened.text, /Could not decode image/, `${label} as ${as}`);
      const state = await tool('get_state', {});
      assert.equal(state.error, undefined, `${label} as ${as}: the page answers`);
      assert.deepEqual(await page(DOCUMENT), before, `${label} as ${as}: the document is unchanged`);
    }
  }
});

test('a damaged image named at launch leaves the start-up document and says why', async (t) => {
  await Promise.all(Object.entries(damaged).map(async ([label, file]) => {
    const { client } = await connectStdio(t, { args: [file] });
    const { page } = editorCalls(client);
    const notice = await waitFor(async () => {
      const text = await page("return document.getElementById('status-msg').textContent;");
      return /Could not open image/.test(text) ? text : undefined;
    }, { what: `the notice for ${label}` });
    assert.equal(notice, 'Could not open image: Could not decode image', label);
    const document = await page(DOCUMENT);
    assert.deepEqual([document.size, document.layers], [[1024, 704], ['Background']], label);
  }));
});

test('File → Open of a damaged image through the real file chooser leaves the document', { timeout: 120000 }, async (t) => {
  const desktop = await startDesktop(t);
  const port = await freePort();
  startApp({ args: [`--mcp-http=${port}`], env: { DISPLAY: desktop.display, XAUTHORITY: '' }, t });
  const client = await connect(t, port);
  const page = (code) => inPage(client, code);
  await page(MARKED_DOCUMENT);
  const before = await page(DOCUMENT);
  // Every notice is kept: the status bar shows each only for a moment.
  await page('window.__notices = []; const shown = app.toast; app.toast = (text) => { window.__notices.push(text); shown(text); }; return null;');
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  for (const [label, file] of Object.entries(damaged)) {
    await page(`window.__notices.length = 0;
      document.querySelector('#menu-file [data-action="open"]').click();
      return null;`);
    const { stdout } = await desktop.xdotool('search', '--sync', '--onlyvisible', '--name', 'Open image');
    const chooser = stdout.trim().split('\n')[0];
    await desktop.xdotool('windowactivate', '--sync', chooser);
    await sleep(300);
    await desktop.xdotool('key', '--clearmodifiers', 'ctrl+l');
    await sleep(300);
    await desktop.xdotool('type', '--delay', '20', file);
    await sleep(300);
    await desktop.xdotool('key', 'Return');
    const notice = await waitFor(() => page('return window.__notices[0];'), { what: `the notice for ${label}` });
    assert.equal(notice, 'Could not complete action: Could not decode image', label);
    assert.deepEqual(await page(DOCUMENT), before, `${label}: the document is unchanged`);
  }
});

// A 16 × 16 scan-line OpenEXR file of HALF R, G, B, A without compression
// whose header gives a second data window, of 16383², after the first.
function exrWithTwoWindows() {
  const attribute = (name, type, value) => {
    const size = Buffer.alloc(4);
    size.writeInt32LE(value.length);
    return Buffer.concat([Buffer.from(`${name}\0${type}\0`, 'latin1'), size, value]);
  };
  const ints = (...values) => {
    const b = Buffer.alloc(values.length * 4);
    values.forEach((v, i) => b.writeInt32LE(v, i * 4));
    return b;
  };
  const channel = (name) => Buffer.concat([Buffer.from(`${name}\0`), ints(1, 0, 1, 1)]);
  const floats = (...values) => {
    const b = Buffer.alloc(values.length * 4);
    values.forEach((v, i) => b.writeFloatLE(v, i * 4));
    return b;
  };
  const header = Buffer.concat([
    Buffer.from([0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0]),
    attribute('channels', 'chlist', Buffer.concat(['A', 'B', 'G', 'R'].map(channel).concat([Buffer.from([0])]))),
    attribute('compression', 'compression', Buffer.from([0])),
    attribute('dataWindow', 'box2i', ints(0, 0, 15, 15)),
    attribute('displayWindow', 'box2i', ints(0, 0, 15, 15)),
    attribute('lineOrder', 'lineOrder', Buffer.from([0])),
    attribute('pixelAspectRatio', 'float', floats(1)),
    attribute('screenWindowCenter', 'v2f', floats(0, 0)),
    attribute('screenWindowWidth', 'float', floats(1)),
    attribute('dataWindow', 'box2i', ints(0, 0, 16382, 16382)),
    Buffer.from([0]),
  ]);
  const line = 16 * 4 * 2;
  const offsets = Buffer.alloc(16 * 8);
  const lines = [];
  for (let y = 0; y < 16; y++) {
    offsets.writeBigUInt64LE(BigInt(header.length + offsets.length + y * (8 + line)), y * 8);
    lines.push(ints(y, line), Buffer.alloc(line, 0x3c));
  }
  return Buffer.concat([header, offsets, ...lines]);
}

const peakMiB = (pid) => Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;

test('an OpenEXR header that gives its data window twice is refused before the loader allocates', async (t) => {
  const file = path.join(folder, 'two-windows.exr');
  fs.writeFileSync(file, exrWithTwoWindows());
  const { client, transport } = await connectStdio(t);
  const { tool } = editorCalls(client);
  const [web] = descendants(transport.pid, 'WebKitWebProces');
  const opened = await tool('open_image', { path: file });
  assert.equal(opened.error, true);
  assert.match(opened.text, /The OpenEXR image gives its header attribute "dataWindow" more than once\./);
  assert.equal((await tool('get_state', {})).error, undefined);
  // A 16383² float image would take 4 GiB.
  assert.ok(peakMiB(web) < 1536, `the web process peaked at ${peakMiB(web).toFixed(0)} MiB`);
});

// A project file of one 2 × 2 layer from its header object and stream.
function projectFile(header, stream) {
  const text = Buffer.from(JSON.stringify(header));
  const lead = Buffer.alloc(12);
  lead.write('OXAP0001', 0, 'latin1');
  lead.writeUInt32LE(text.length, 8);
  return Buffer.concat([lead, text, stream]);
}

test('a damaged or oversized project opened by its path gives the reader\'s message and leaves the document', async (t) => {
  const stream = zlib.deflateSync(Buffer.alloc(16, 9));
  const entry = { name: 'L', visible: true, opacity: 1, blendMode: 0, bytes: stream.length };
  const valid = projectFile({ width: 2, height: 2, activeIndex: 0, layers: [entry] }, stream);
  const damagedText = 'This Oxa Paint project is damaged or uses an unsupported version.';
  const cases = [
    ['cut by one byte', valid.subarray(0, valid.length - 1), damagedText],
    ['one byte after the last stream', Buffer.concat([valid, Buffer.from([0])]), damagedText],
    ['a stream that holds one byte too few', projectFile({ width: 2, height: 2, activeIndex: 0, layers: [{ ...entry, bytes: zlib.deflateSync(Buffer.alloc(15)).length }] }, zlib.deflateSync(Buffer.alloc(15))), damagedText],
    ['three 8192² layers', projectFile({ width: 8192, height: 8192, activeIndex: 0, layers: [entry, entry, entry] }, Buffer.concat([stream, stream, stream])),
      'The Oxa Paint project exceeds the supported canvas or layer size.'],
  ];
  const { client } = await connectStdio(t);
  const { tool, page } = editorCalls(client);
  await page(MARKED_DOCUMENT);
  const before = await page(DOCUMENT);
  for (const [label, bytes, message] of cases) {
    const file = path.join(folder, `${label.replace(/\W+/g, '-')}.oxap`);
    fs.writeFileSync(file, bytes);
    const opened = await tool('open_image', { path: file });
    assert.equal(opened.error, true, label);
    assert.ok(opened.text.includes(message), `${label}: ${opened.text}`);
    assert.deepEqual(await page(DOCUMENT), before, `${label}: the document is unchanged`);
  }
  // The valid file opens.
  fs.writeFileSync(path.join(folder, 'valid.oxap'), valid);
  assert.equal((await tool('open_image', { path: path.join(folder, 'valid.oxap') })).error, undefined);
  assert.deepEqual((await page(DOCUMENT)).size, [2, 2]);
});
