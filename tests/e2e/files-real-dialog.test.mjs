// The real GTK file chooser, driven with real X keys: the native open and
// save commands give what was typed into it, the chosen save path is then
// writable, and GTK reports no misuse on the way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { freePort, startApp, waitFor } from './harness/app.mjs';
import { startDesktop } from './harness/desktop.mjs';
import { connect, inPage } from './harness/window-page.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A 2x1 PNG: one red pixel and one blue one.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAYAAAD0In+KAAAADklEQVR4nGP4z8AAQv8BD/kD/YURmXYAAAAASUVORK5CYII=',
  'base64',
);

test('the real file chooser gives the path typed into it', { timeout: 60000 }, async (t) => {
  const folder = await mkdtemp(join(tmpdir(), 'oxa-chooser-'));
  t.after(() => rm(folder, { recursive: true, force: true }));
  const desktop = await startDesktop(t);
  const { xdotool } = desktop;
  const port = await freePort();
  const app = startApp({ args: [`--mcp-http=${port}`], env: { DISPLAY: desktop.display, XAUTHORITY: '' }, t });
  const client = await connect(t, port);
  const page = (code) => inPage(client, code);

  // Starts the command in the page without waiting, types the path into the
  // chooser titled `title`, and gives what the command settled with. The
  // first keys go out without a pause between them, as a quick typist's would.
  const chooseIn = async (title, command, args, path, clearKeys) => {
    await page(`window.__chooser = window.__oxaShell.invoke(${JSON.stringify(command)}, ${JSON.stringify(args)})
      .then((value) => ({ value }), (error) => ({ error: String(error?.message ?? error) }));
      window.__chooserDone = undefined;
      window.__chooser.then((settled) => { window.__chooserDone = settled; });`);
    const { stdout } = await xdotool('search', '--sync', '--onlyvisible', '--name', title);
    const chooser = stdout.trim().split('\n')[0];
    await xdotool('windowactivate', '--sync', chooser);
    await sleep(300);
    await xdotool('key', '--clearmodifiers', '--delay', '0', clearKeys);
    await sleep(300);
    await xdotool('type', '--delay', '30', path);
    await sleep(300);
    await xdotool('key', 'Return');
    return waitFor(() => page('return window.__chooserDone;'), { what: `the ${command} reply` });
  };

  const source = join(folder, 'source.png');
  await writeFile(source, PNG);
  for (const projects of [true, false]) {
    const opened = await chooseIn('Open image', 'pick_image_file', { projects }, source, 'ctrl+l');
    assert.equal(opened.error, undefined);
    assert.equal(opened.value.path, source);
    assert.equal(opened.value.name, 'source.png');
    assert.deepEqual(Buffer.from(opened.value.data, 'base64'), PNG);
  }

  const target = join(folder, 'copy.png');
  const chosen = await chooseIn('Export PNG', 'choose_image_file', { suggestedName: 'copy.png', format: 'png' }, target, 'ctrl+a');
  assert.equal(chosen.error, undefined);
  assert.equal(chosen.value.path, target);
  assert.equal(chosen.value.name, 'copy.png');
  await page(`await window.__oxaShell.invoke('write_image_file', { path: ${JSON.stringify(target)}, data: ${JSON.stringify(PNG.toString('base64'))} });`);
  assert.deepEqual(await readFile(target), PNG);
  assert.doesNotMatch(app.stderr(), /Gtk-CRITICAL/);
});
