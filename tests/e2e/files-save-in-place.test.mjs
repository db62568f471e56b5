// A PNG named at launch is the document with its save target: Save writes
// it back in place through the raw-byte transfer, with no dialog, and an
// independent decoder reads the new pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { connectStdio } from './harness/mcp.mjs';

const run = promisify(execFile);
// Debian's interpreter, which has PIL.
const python = (code, ...args) => run('/usr/bin/python3', ['-c', code, ...args]);

test('Save writes an opened PNG back in place without a dialog', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-save-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  const photo = path.join(folder, 'photo.png');
  await python('import sys; from PIL import Image; Image.new("RGBA", (4, 3), (10, 20, 30, 255)).save(sys.argv[1])', photo);
  fs.chmodSync(photo, 0o644);

  const { client } = await connectStdio(t, { args: [photo] });
  const page = async (code) => {
    const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout: 60000 });
    const text = reply.content?.[0]?.text ?? '';
    if (reply.isError) throw new Error(text);
    return JSON.parse(text).result;
  };
  assert.deepEqual(await page('return [app.documentSession.name, app.documentSession.file?.format, app.compositor.width]'), ['photo.png', 'png', 4]);

  const saved = await page(`
    const layer = app.activeLayer();
    app.history.push(layer, 'Paint');
    app.brushEngine.fillRect(layer, 0, 0, 4, 3, { r: 1, g: 0, b: 0, a: 1 });
    app.requestRender();
    await app.files.saveDocument();
    return [document.getElementById('status-msg').textContent, app.history.dirty];`);
  assert.deepEqual(saved, ['Saved photo.png', false]);

  const { stdout } = await python('import sys; from PIL import Image; im = Image.open(sys.argv[1]); print(im.format, im.size, im.convert("RGBA").getpixel((3, 2)))', photo);
  assert.equal(stdout.trim(), 'PNG (4, 3) (255, 0, 0, 255)');
  assert.equal(fs.statSync(photo).mode & 0o777, 0o644, 'the file keeps its mode');
  assert.deepEqual(fs.readdirSync(folder), ['photo.png'], 'no temporary file is left');
});
