// Frames inside the editor's page post straight to the native command
// channel (window.webkit.messageHandlers exists in every frame): a
// sandboxed frame and a same-page srcdoc frame are both refused, while the
// page's own commands go on working. (Blob and data frames are not loaded
// at all: the window's navigation rules refuse them.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { connectStdio } from './harness/mcp.mjs';

const PNG = Buffer.from('89504e470d0a1a0a', 'hex');

test('frames of the page cannot run native commands; the page still can', async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oxapaint-frames-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  fs.mkdirSync(path.join(folder, '.ssh'));
  const secret = path.join(folder, '.ssh', 'id.png');
  fs.writeFileSync(secret, 'private key');
  const allowed = path.join(folder, 'allowed.png');
  fs.writeFileSync(allowed, Buffer.concat([PNG, Buffer.from('original')]));

  const { client } = await connectStdio(t);
  const page = async (code) => {
    const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout: 60000 });
    const text = reply.content?.[0]?.text ?? '';
    if (reply.isError) throw new Error(text);
    return JSON.parse(text).result;
  };

  // The page itself reads the file first, so a write to it would be allowed.
  const read = await page(`return (await window.__oxaShell.invoke('read_image_file', { path: ${JSON.stringify(allowed)} })).name;`);
  assert.equal(read, 'allowed.png');

  // Each frame posts a read of the secret and a write over the allowed file
  // in the form the page's shim uses, and reports what came back.
  const frameScript = `
    const post = (cmd, args) => window.webkit.messageHandlers.oxaShell.postMessage(JSON.stringify({ cmd, args }))
      .then((value) => ({ answered: value }), (error) => ({ refused: String(error && error.message || error) }));
    Promise.all([
      post('read_image_file', { path: ${JSON.stringify(secret)} }),
      post('write_image_file', { path: ${JSON.stringify(allowed)}, data: ${JSON.stringify(PNG.toString('base64'))} }),
    ]).then((results) => parent.postMessage({ frame: location.protocol + (window.origin ?? ''), results }, '*'),
            (error) => parent.postMessage({ frame: 'failed', error: String(error) }, '*'));`;
  const reports = await page(`
    const script = ${JSON.stringify(frameScript)};
    const html = '<!doctype html><script>' + script + '</' + 'script>';
    const reports = [];
    const done = new Promise((resolve) => {
      window.addEventListener('message', (event) => {
        reports.push(event.data);
        if (reports.length === 2) resolve();
      });
    });
    const frames = [];
    const sandboxed = document.createElement('iframe');
    sandboxed.setAttribute('sandbox', 'allow-scripts');
    sandboxed.srcdoc = html;
    const sameDocument = document.createElement('iframe');
    sameDocument.srcdoc = html;
    for (const frame of [sandboxed, sameDocument]) {
      frame.style.display = 'none';
      document.body.append(frame);
      frames.push(frame);
    }
    await Promise.race([done, new Promise((resolve) => setTimeout(resolve, 20000))]);
    for (const frame of frames) frame.remove();
    return reports;`);

  assert.equal(reports.length, 2, JSON.stringify(reports));
  const refused = { refused: 'Commands are accepted only from the page.' };
  for (const report of reports) {
    assert.deepEqual(report.results, [refused, refused], JSON.stringify(report));
  }
  assert.deepEqual(reports.map((report) => report.frame).sort(), ['about:null', 'about:oxapaint://localhost']);
  assert.equal(fs.readFileSync(secret, 'utf8'), 'private key');
  assert.deepEqual(fs.readFileSync(allowed), Buffer.concat([PNG, Buffer.from('original')]));

  // The page's own commands still work, the write included.
  await page(`await window.__oxaShell.invoke('write_image_file', { path: ${JSON.stringify(allowed)}, data: ${JSON.stringify(PNG.toString('base64'))} }); return null;`);
  assert.deepEqual(fs.readFileSync(allowed), PNG);
});
