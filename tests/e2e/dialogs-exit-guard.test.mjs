// The exit guard in the real window: close requests arrive as a window
// manager sends them (WM_DELETE_WINDOW), and the page decides whether the
// program may end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

import { freePort, startApp, testHome, waitFor } from './harness/app.mjs';
import { connect, inPage } from './harness/window-page.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const FINISH_FIRST = 'Finish the current edit or save before exiting.';

async function editor(t) {
  const port = await freePort();
  const app = startApp({ args: ['--new-window', `--mcp-http=${port}`], t });
  await app.waitForWindow();
  const client = await connect(t, port);
  const page = (code) => inPage(client, code);
  // The page has registered its close handler once automation answers.
  await waitFor(() => page('return Boolean(window.__app?.dialogs?.exitApp)'), { what: 'the exit guard' });
  return { app, client, page };
}

const exitDialogOpen = (page) => page(`return document.getElementById('exit-dialog').open`);
const openDialogs = (page) => page(`return document.querySelectorAll('dialog[open]').length`);

async function closeAndWaitForQuestion({ app, page }) {
  await app.requestClose();
  await waitFor(() => exitDialogOpen(page), { what: 'the "Save your changes?" dialog' });
}

async function answer(page, value) {
  await page(`document.querySelector('#exit-dialog button[value="${value}"]').click(); return true;`);
}

async function stillRunning(app) {
  await sleep(800);
  return app.child.exitCode === null && app.child.signalCode === null;
}

test('unsaved work keeps the window: Cancel, Escape, a failed save, a second close, a busy editor', async (t) => {
  const session = await editor(t);
  const { app, page } = session;
  // The guard shows File → Exit and the separator before it.
  assert.deepEqual(await page(`const entry = document.querySelector('[data-action="exit"]');
    return [entry.hidden, entry.disabled, entry.previousElementSibling.hidden];`), [false, false, false]);
  await page(`app.history.markDirty(); return app.history.dirty`);

  // Cancel.
  await closeAndWaitForQuestion(session);
  assert.equal(await page(`return document.activeElement?.value`), 'cancel', 'Cancel has the focus');
  await answer(page, 'cancel');
  assert.ok(await stillRunning(app), 'Cancel keeps the program');

  // A real Escape key, through the X server into the focused window.
  await closeAndWaitForQuestion(session);
  const windowId = await app.waitForWindow();
  const env = testHome().env;
  await run('xdotool', ['windowfocus', '--sync', String(windowId)], { env });
  await run('xdotool', ['key', '--clearmodifiers', 'Escape'], { env });
  await waitFor(async () => !(await exitDialogOpen(page)), { what: 'Escape to close the question' });
  assert.ok(await stillRunning(app), 'Escape keeps the program');

  // A second close while the question is open adds nothing.
  await closeAndWaitForQuestion(session);
  await app.requestClose();
  await sleep(500);
  assert.equal(await openDialogs(page), 1);
  assert.equal(await exitDialogOpen(page), true);
  // The waiting question is pointed out again, with the focus inside it.
  assert.deepEqual(await page(`const dialog = document.getElementById('exit-dialog');
    return [dialog.classList.contains('attention'), dialog.contains(document.activeElement)];`), [true, true]);
  await answer(page, 'cancel');
  assert.ok(await stillRunning(app));

  // Save answered, but the save fails or is cancelled: the work stays.
  await page(`window.__saves = 0;
    app.files = { isSaving: () => false, saveDocument: async () => { window.__saves += 1; } };
    return true;`);
  await closeAndWaitForQuestion(session);
  await answer(page, 'save');
  assert.ok(await stillRunning(app), 'a save that leaves the document dirty keeps the program');
  assert.equal(await page('return window.__saves'), 1);

  // A save, a press or a paste in progress: a notice and no question.
  const busyStates = {
    saving: `app.files = { isSaving: () => BUSY, saveDocument: async () => {} };`,
    pointer: `app.toolManager.pointerDown = BUSY;`,
    paste: `app._pastePending = BUSY;`,
  };
  for (const [what, setter] of Object.entries(busyStates)) {
    await page(`${setter.replaceAll('BUSY', 'true')} document.getElementById('status-msg').textContent = ''; return true;`);
    await app.requestClose();
    const notice = await waitFor(
      () => page(`return document.getElementById('status-msg').textContent || undefined`),
      { what: `the notice while ${what}` },
    );
    assert.equal(notice, FINISH_FIRST, what);
    assert.equal(await openDialogs(page), 0, what);
    assert.ok(await stillRunning(app), what);
    await page(`${setter.replaceAll('BUSY', 'false')} return true;`);
  }
});

test('answers that let the program end: Discard changes, and a save that succeeds', async (t) => {
  const cases = {
    discard: '',
    save: `app.files = { isSaving: () => false, saveDocument: async () => app.history.markSaved() };`,
  };
  for (const [value, setup] of Object.entries(cases)) {
    const session = await editor(t);
    await session.page(`${setup} app.history.markDirty(); return true;`);
    await closeAndWaitForQuestion(session);
    await answer(session.page, value);
    const exit = await Promise.race([session.app.exited, sleep(10000).then(() => 'still running')]);
    assert.deepEqual(exit, { code: 0, signal: null }, value);
  }
});
