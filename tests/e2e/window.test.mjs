// The real window of build/oxapaint under Xvfb, seen from outside: its size,
// title and page, one command and one event through the page's shell, and a
// close request that ends the program with 0, also when the page is dead.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { freePort, runApp, startApp, waitFor } from './harness/app.mjs';
import { connect, inPage } from './harness/window-page.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('the window: size, title, embedded page, a command, an event and a close that ends with 0', async (t) => {
  const port = await freePort();
  const app = startApp({ args: [`--mcp-http=${port}`], t });
  await app.waitForWindow();
  const client = await connect(t, port);

  const info = await app.windowInfo();
  assert.deepEqual(info, {
    title: 'Oxa Paint',
    width: 1400,
    height: 900,
    min_width: 800,
    min_height: 600,
    mapped: true,
    icon: [32, 32],
  });

  const page = await inPage(
    client,
    `const script = document.querySelector('script[type="module"]');
     const response = await fetch(script.src);
     return { href: location.href, secure: isSecureContext, script: script.src, ok: response.ok,
              type: response.headers.get('content-type') };`,
  );
  assert.equal(page.href, 'oxapaint://localhost/index.html');
  assert.equal(page.secure, true);
  assert.match(page.script, /^oxapaint:\/\/localhost\/assets\/.+\.js$/);
  assert.equal(page.ok, true);
  assert.match(page.type, /^text\/javascript/);

  // A command round trip, and the shell's rejection of an unknown name.
  const commands = await inPage(
    client,
    `const answer = await window.__oxaShell.invoke('update_platform');
     const refusal = await window.__oxaShell.invoke('Update_platform').then(() => 'resolved', (error) => error.message);
     return { answer, refusal };`,
  );
  assert.deepEqual(commands, { answer: 'unsupported', refusal: 'Unknown command: Update_platform' });

  // An event from native code: a later launch hands over and ends with 0,
  // and the running page hears "oxa-open-files".
  await inPage(
    client,
    `window.__e2eEvents = [];
     await window.__oxaShell.listen('oxa-open-files', (event) => window.__e2eEvents.push(event));
     return true;`,
  );
  const later = await runApp();
  assert.equal(later.code, 0, later.stderr);
  const events = await waitFor(
    () => inPage(client, 'return window.__e2eEvents.length > 0 ? window.__e2eEvents : false'),
    { what: 'the oxa-open-files event' },
  );
  assert.deepEqual(events[0], { event: 'oxa-open-files', payload: null });

  await client.close();
  assert.deepEqual(await app.close(), { code: 0, signal: null });
});

test('a page that keeps its window cannot do so once its web process is dead', async (t) => {
  const port = await freePort();
  const app = startApp({ args: ['--new-window', `--mcp-http=${port}`], t });
  await app.waitForWindow();
  const client = await connect(t, port);

  // The page takes charge of the close and keeps the window: it prevents the
  // close, and an open modal dialog stands for unfinished work.
  await inPage(
    client,
    `await window.__oxaShell.onCloseRequested((event) => event.preventDefault());
     const dialog = document.createElement('dialog');
     document.body.append(dialog);
     dialog.showModal();
     return true;`,
  );
  await app.requestClose();
  await sleep(1500);
  assert.equal(app.child.exitCode, null, 'the living page kept its window');

  const pages = app.webProcesses();
  assert.ok(pages.length > 0, 'the page runs in a web process of its own');
  for (const pid of pages) process.kill(pid, 'SIGKILL');
  await client.close();
  assert.deepEqual(await app.close(), { code: 0, signal: null });
});

test('an isolated launch opens its own window beside the running instance', async (t) => {
  const primary = startApp({ t });
  await primary.waitForWindow();
  const isolated = startApp({ args: ['--new-window'], t });
  await isolated.waitForWindow();
  // A normal later launch still goes to the running instance and ends at once.
  const later = await runApp();
  assert.equal(later.code, 0, later.stderr);
  assert.equal(isolated.child.exitCode, null);
  assert.deepEqual(await isolated.close(), { code: 0, signal: null });
  assert.deepEqual(await primary.close(), { code: 0, signal: null });
});
