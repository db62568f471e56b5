// The desktop clipboard's image as the native command reads it (xclip owns
// the real X clipboard), and the "Connect an AI agent" panel in the real page.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { connectHttp, connectStdio, freePort, programPath } from './harness/mcp.mjs';

const LONG = { timeout: 120_000 };
const sha256 = (text) => createHash('sha256').update(text, 'utf8').digest('hex');

async function runJs(client, code) {
  const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, LONG);
  assert.equal(reply.isError, undefined, JSON.stringify(reply));
  return JSON.parse(reply.content[0].text).result;
}

// xclip stays running as the clipboard's owner until it is ended.
function ownClipboard(t, file, type) {
  const owner = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i', file], { stdio: 'ignore' });
  t.after(() => owner.kill());
  return new Promise((resolve) => setTimeout(resolve, 300));
}

function writeImage(folder, name, pythonCode) {
  const file = path.join(folder, name);
  const made = spawnSync('/usr/bin/python3', ['-c', pythonCode, file], { encoding: 'utf8' });
  assert.equal(made.status, 0, made.stderr);
  return file;
}

// The answer names a transfer token; the pixels come raw over the scheme.
const READ_CLIPBOARD = `const reply = await window.__oxaShell.invoke('read_system_clipboard_image', {});
  if (!reply) return null;
  const response = await fetch('oxa-file://localhost/take/' + reply.transfer, { method: 'POST' });
  const bytes = new Uint8Array(await response.arrayBuffer());
  return { keys: Object.keys(reply).sort(), width: reply.width, height: reply.height, rgba: [...bytes] };`;

test('the clipboard image command reads the PNG or TIFF another program offers', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-clip-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const { client } = await connectStdio(t);

  // Straight alpha with a semi-transparent pixel; rows differ top and bottom.
  const tiff = writeImage(folder, 'two.tif', `import sys
from PIL import Image
im = Image.new('RGBA', (2, 2))
im.putdata([(255, 0, 0, 255), (10, 200, 30, 128), (0, 0, 255, 255), (255, 255, 255, 0)])
im.save(sys.argv[1], compression='tiff_lzw')`);
  await ownClipboard(t, tiff, 'image/tiff');
  assert.deepEqual(await runJs(client, READ_CLIPBOARD), {
    keys: ['height', 'transfer', 'width'],
    width: 2,
    height: 2,
    rgba: [255, 0, 0, 255, 10, 200, 30, 128, 0, 0, 255, 255, 255, 255, 255, 0],
  });

  // A PNG is read too, exactly.
  const png = writeImage(folder, 'one.png', `import sys
from PIL import Image
Image.new('RGBA', (3, 1), (1, 2, 3, 77)).save(sys.argv[1])`);
  await ownClipboard(t, png, 'image/png');
  assert.deepEqual(await runJs(client, READ_CLIPBOARD), {
    keys: ['height', 'transfer', 'width'], width: 3, height: 1, rgba: [1, 2, 3, 77, 1, 2, 3, 77, 1, 2, 3, 77],
  });

  // Text only: no image.
  const text = path.join(folder, 'note.txt');
  fs.writeFileSync(text, 'not an image');
  await ownClipboard(t, text, 'text/plain');
  assert.equal(await runJs(client, READ_CLIPBOARD), null);
});

const PANEL = `const find = (id) => document.getElementById(id);
  const view = () => ({ open: find('ai-dialog').open, disabled: find('ai-http').disabled, checked: find('ai-http').checked,
    status: find('ai-status').textContent, tools: find('ai-tools').children.length,
    dialogs: document.querySelectorAll('#ai-dialog').length });`;

test('the AI-help panel under --mcp: stdio status, the same texts as the program, local access switched on', async (t) => {
  const port = await freePort();
  const { client } = await connectStdio(t, { env: { OXAPAINT_MCP_PORT: String(port) } });

  const opened = await runJs(client, `${PANEL}
    await app.showAIHelp();
    const first = view();
    await app.showAIHelp();
    const panel = await app.loadAIHelpPanel();
    const digest = async (text) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text)))]
      .map((b) => b.toString(16).padStart(2, '0')).join('');
    return { first, second: view(), manual: await digest(panel.manualSource), shown: await digest(find('ai-guide').textContent),
      catalogue: panel.catalogueSource, firstTool: find('ai-tools').firstElementChild.textContent,
      config: JSON.parse(find('ai-config').textContent) };`);
  assert.deepEqual(opened.first, {
    open: true, disabled: true, checked: false, status: 'This window is connected by stdio.', tools: 28, dialogs: 1,
  });
  assert.deepEqual(opened.second, opened.first, 'a second open changes nothing');
  assert.deepEqual(opened.config, { mcpServers: { oxapaint: { command: programPath, args: ['--mcp'] } } });

  // The page's copies are the texts --guide, the guide tool, --list and tools/list give.
  const guideTool = await client.callTool({ name: 'guide', arguments: {} });
  const printedGuide = spawnSync(programPath, ['--guide'], { encoding: 'utf8' }).stdout;
  const printedList = spawnSync(programPath, ['--list'], { encoding: 'utf8' }).stdout;
  assert.equal(opened.manual, sha256(guideTool.content[0].text));
  assert.equal(opened.manual, sha256(printedGuide.replace(/\n$/, '')));
  assert.equal(opened.shown, opened.manual);
  assert.equal(sha256(opened.catalogue), sha256(printedList.replace(/\n$/, '')));
  const listed = (await client.listTools()).tools;
  assert.deepEqual(JSON.parse(opened.catalogue).map((tool) => tool.name), listed.map((tool) => tool.name));
  assert.equal(opened.firstTool, `guide — ${listed[0].description}`);

  // Switching on through the check box: a real MCP request over HTTP is answered.
  const switched = await runJs(client, `${PANEL}
    const box = find('ai-http');
    box.checked = true;
    box.dispatchEvent(new Event('change'));
    while (find('ai-status').textContent.endsWith('…')) await new Promise((r) => setTimeout(r, 20));
    return view();`);
  assert.equal(switched.status, 'Local access is on.');
  assert.equal(switched.checked, true);
  const viaHttp = await connectHttp(t, port);
  const state = await viaHttp.callTool({ name: 'get_state', arguments: {} }, undefined, LONG);
  assert.equal(JSON.parse(state.content[0].text).document.width, 1024);
});

test('the AI-help panel shows the error of a taken port', async (t) => {
  const blocker = net.createServer();
  await new Promise((resolve) => blocker.listen(0, '127.0.0.1', resolve));
  t.after(() => blocker.close());
  const { client } = await connectStdio(t, { env: { OXAPAINT_MCP_PORT: String(blocker.address().port) } });
  const shown = await runJs(client, `${PANEL}
    await app.showAIHelp();
    const box = find('ai-http');
    box.checked = true;
    box.dispatchEvent(new Event('change'));
    while (find('ai-status').textContent.endsWith('…')) await new Promise((r) => setTimeout(r, 20));
    return view();`);
  assert.match(shown.status, /^Could not change local access: .+/);
  assert.equal(shown.checked, false);
});

test('a copy reaches the X clipboard as PNG and records its baseline; a PNG from another program reads back', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-clip-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const { client } = await connectStdio(t);
  const copied = await runJs(client, `const clip = { x: 5, y: 6, w: 2, h: 1, mask: null,
      straight: new Uint8ClampedArray([255, 0, 0, 255, 0, 0, 255, 255]) };
    const written = await app.systemClipboard.copied(clip);
    return { written, baseline: await app.systemClipboard.baseline, revision: app.systemClipboard.revision };`);
  assert.equal(copied.written, true);
  assert.equal(copied.revision, 1);
  assert.equal(copied.baseline, `2x1:${createHash('sha256').update(Buffer.from([255, 0, 0, 255, 0, 0, 255, 255])).digest('hex')}`);

  const png = spawnSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-o'], { maxBuffer: 1 << 20 });
  assert.equal(png.status, 0);
  const file = path.join(folder, 'read.png');
  fs.writeFileSync(file, png.stdout);
  const pixels = spawnSync('/usr/bin/python3', ['-c',
    'import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert("RGBA"); print(im.size, list(im.getdata()))', file],
  { encoding: 'utf8' });
  assert.equal(pixels.stdout.trim(), '(2, 1) [(255, 0, 0, 255), (0, 0, 255, 255)]');

  const other = writeImage(folder, 'other.png', `import sys
from PIL import Image
Image.new('RGBA', (3, 1), (1, 2, 3, 255)).save(sys.argv[1])`);
  await ownClipboard(t, other, 'image/png');
  const read = await runJs(client, `const clip = await app.systemClipboard.readClip();
    return { x: clip.x, y: clip.y, w: clip.w, h: clip.h, mask: clip.mask, straight: [...clip.straight] };`);
  assert.deepEqual(read, { x: 0, y: 0, w: 3, h: 1, mask: null, straight: [1, 2, 3, 255, 1, 2, 3, 255, 1, 2, 3, 255] });
});

test('copy and cut through the clipboard command: notices, the X clipboard PNG, the cut area cleared', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-clip-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const { client } = await connectStdio(t);
  const call = async (name, args) => {
    const reply = await client.callTool({ name, arguments: args }, undefined, LONG);
    assert.equal(reply.isError, undefined, JSON.stringify(reply));
    return JSON.parse(reply.content[0].text);
  };
  const nothing = await call('clipboard', { action: 'copy' });
  assert.equal(nothing.copied, false);
  assert.deepEqual(nothing.messages, ['Nothing to copy — make a selection first (S, K or W)']);

  // An opaque 3 × 2 red block on a new transparent layer, selected.
  await runJs(client, `const layer = app.activeLayer();
    app.brushEngine && null;
    const bytes = new Uint8Array(app.compositor.width * app.compositor.height * 4);
    for (let y = 10; y < 12; y++) for (let x = 20; x < 23; x++) bytes.set([255, 0, 0, 255], ((app.compositor.height - 1 - y) * app.compositor.width + x) * 4);
    app.compositor.writePixels(layer.target, bytes);
    app.setSelection({ x: 20, y: 10, w: 3, h: 2, mask: null });
    return true;`);
  const copied = await call('clipboard', { action: 'copy' });
  assert.equal(copied.copied, true);
  assert.deepEqual(copied.messages, ['Copied 3 × 2']);
  const clip = await runJs(client, `await app.systemClipboard.baseline;
    return { x: app.clipboard.x, y: app.clipboard.y, w: app.clipboard.w, h: app.clipboard.h, first: [...app.clipboard.straight.slice(0, 4)] };`);
  assert.deepEqual(clip, { x: 20, y: 10, w: 3, h: 2, first: [255, 0, 0, 255] });
  const png = spawnSync('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-o'], { maxBuffer: 1 << 20 });
  fs.writeFileSync(path.join(folder, 'copy.png'), png.stdout);
  const pixels = spawnSync('/usr/bin/python3', ['-c',
    'import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert("RGBA"); print(im.size, set(im.getdata()))',
    path.join(folder, 'copy.png')], { encoding: 'utf8' });
  assert.equal(pixels.stdout.trim(), '(3, 2) {(255, 0, 0, 255)}');

  const cut = await call('clipboard', { action: 'cut' });
  assert.equal(cut.messages.at(-1), 'Cut 3 × 2'); // replaces the copy's notice on screen
  const pixel = await call('get_pixel', { x: 21, y: 11 });
  assert.equal(pixel.a ?? pixel.alpha ?? pixel.rgba?.[3], 0, JSON.stringify(pixel));
});
