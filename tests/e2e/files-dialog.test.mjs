// The real GTK open and save dialogs behind pick_image_file and
// choose_image_file: a path typed into the chooser with XTest (xdotool) on
// a display of our own with a window manager, then the raw-byte read and
// write of that file.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connectStdio } from './harness/mcp.mjs';

const display = `:${90 + (process.pid % 50)}`;

async function runJs(client, code) {
  const reply = await client.callTool({ name: 'run_js', arguments: { code } }, undefined, { timeout: 120_000 });
  const text = reply.content?.[0]?.text ?? '';
  if (reply.isError) throw new Error(text);
  return JSON.parse(text).result;
}

// Waits for a window of that name, focuses it and types the path and Enter.
function typeIntoDialog(name, path) {
  const env = { ...process.env, DISPLAY: display };
  const id = execFileSync('xdotool', ['search', '--sync', '--onlyvisible', '--name', name], { env, timeout: 30_000 })
    .toString().trim().split('\n')[0];
  execFileSync('xdotool', ['windowactivate', '--sync', id], { env });
  // Ctrl+L opens the location field in the open dialog; the save dialog's name field has focus.
  execFileSync('xdotool', ['key', '--window', id, 'ctrl+l'], { env });
  execFileSync('xdotool', ['key', '--window', id, 'ctrl+a'], { env });
  execFileSync('xdotool', ['type', '--delay', '20', path], { env });
  execFileSync('xdotool', ['key', 'Return'], { env });
}

test('a path typed into the real dialogs is read and then written', { timeout: 180_000 }, async (t) => {
  const xvfb = spawn('Xvfb', [display, '-screen', '0', '1280x900x24'], { stdio: 'ignore' });
  t.after(() => xvfb.kill());
  await new Promise((resolve) => setTimeout(resolve, 800));
  const wm = spawn('openbox', [], { stdio: 'ignore', env: { ...process.env, DISPLAY: display } });
  t.after(() => wm.kill());
  const folder = mkdtempSync(join(tmpdir(), 'oxapaint-dialog-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  const png = Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), Buffer.from('picture')]);
  writeFileSync(join(folder, 'in.png'), png);

  const { client } = await connectStdio(t, { env: { DISPLAY: display } });
  const picked = runJs(client, `
    const record = await window.__oxaShell.invoke('pick_image_file_bytes', { projects: true });
    const response = await fetch('oxa-file://localhost/take/' + record.transfer, { method: 'POST' });
    return { ...record, transfer: undefined, bytes: Array.from(new Uint8Array(await response.arrayBuffer())) };`);
  typeIntoDialog('Open image', join(folder, 'in.png'));
  const record = await picked;
  assert.deepEqual({ path: record.path, name: record.name, format: record.format },
    { path: join(folder, 'in.png'), name: 'in.png', format: 'png' });
  assert.deepEqual(Buffer.from(record.bytes), png);

  const chosen = runJs(client, `return window.__oxaShell.invoke('choose_image_file', { suggestedName: 'Untitled.png', format: 'png' });`);
  typeIntoDialog('Export PNG', join(folder, 'out.png'));
  const target = await chosen;
  assert.deepEqual(target, { path: join(folder, 'out.png'), name: 'out.png', format: 'png' });
  await runJs(client, `
    const put = await fetch('oxa-file://localhost/put', { method: 'POST', body: new Uint8Array(${JSON.stringify([...png])}) });
    return window.__oxaShell.invoke('write_image_file_bytes', { path: ${JSON.stringify(target.path)}, transfer: await put.text() });`);
  assert.deepEqual(readFileSync(join(folder, 'out.png')), png);
});
