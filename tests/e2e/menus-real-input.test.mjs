// Real X key events into the real window, where the web view's own default
// actions matter: Alt and a letter opening a menu, Escape and the arrows on
// the File menu, a held key's repeats, a dialog's Escape and access letters,
// Alt+M on a labelled check box, keys typed into a focused field, and
// no native key that quits past the page. The test runs its own X server
// with a window manager, so the window can have the focus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { isDeepStrictEqual, promisify } from 'node:util';

import { waitFor } from './harness/app.mjs';
import { startRealWindow } from './harness/real-window.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test('real keys in the real window', async (t) => {
  const { desktop, app, page } = await startRealWindow(t, 'real-keys-e2e');
  const { xdotool } = desktop;

  // Records trusted keydowns and replaces the named actions by counters.
  const watch = (ids) => page(`
    window.__seenKeys = [];
    window.__runs = [];
    window.__savedActions ??= { ...hooks.actions };
    Object.assign(hooks.actions, window.__savedActions);
    for (const id of ${JSON.stringify(ids)}) hooks.actions[id] = () => { window.__runs.push(id); };
    window.__keyWatch ??= (e) => window.__seenKeys.push({ key: e.key, repeat: e.repeat, trusted: e.isTrusted });
    window.addEventListener('keydown', window.__keyWatch, true);`);
  const seen = () => page('return { keys: window.__seenKeys, runs: window.__runs };');

  // Which menus are open, and where the focus is: an entry's action, the
  // File button, or another element's tag.
  const menuState = () => page(`
    const focused = document.activeElement;
    return { open: [...document.querySelectorAll('.menu.open')].map((m) => m.id),
      focus: focused.dataset.action ?? (focused === document.querySelector('#menu-file > .menu-btn') ? 'File button' : focused.tagName) };`);
  const settlesAt = async (expected, what) => {
    await waitFor(async () => isDeepStrictEqual(await menuState(), expected), { what, timeoutMs: 5000 }).catch(() => {});
    assert.deepEqual(await menuState(), expected, what);
  };

  await t.test('Alt and F opens File with New focused; Escape closes it and gives the focus to the File button', async () => {
    await watch([]);
    await xdotool('key', '--clearmodifiers', 'alt+f');
    await settlesAt({ open: ['menu-file'], focus: 'new' }, 'File open');
    await xdotool('key', 'Escape');
    await settlesAt({ open: [], focus: 'File button' }, 'File closed');
    assert.equal((await seen()).keys.every((k) => k.trusted), true);
  });

  await t.test('ArrowDown or ArrowUp on the closed File button opens File and moves the focus with wrap-around', async () => {
    // From the closed menu, each key and then the other one, which wraps.
    for (const [first, second] of [[['Down', 'new'], ['Up', 'exit']], [['Up', 'exit'], ['Down', 'new']]]) {
      await page(`document.querySelector('#menu-file > .menu-btn').focus();`);
      await settlesAt({ open: [], focus: 'File button' }, 'the File button focused');
      for (const [key, focus] of [first, second]) {
        await xdotool('key', key);
        await settlesAt({ open: ['menu-file'], focus }, `${key} to ${focus}`);
      }
      await xdotool('key', 'Escape');
      await settlesAt({ open: [], focus: 'File button' }, 'File closed');
    }
  });

  await t.test('held Ctrl+X, Ctrl+Shift+X and Ctrl+V act once however often they repeat', async () => {
    for (const [keys, id] of [['ctrl+x', 'cut'], ['ctrl+shift+x', 'crop-to-selection'], ['ctrl+v', 'paste']]) {
      await watch([id]);
      await xdotool('keydown', keys);
      await sleep(1200);
      await xdotool('keyup', keys);
      await sleep(200);
      const { keys: events, runs } = await seen();
      const repeats = events.filter((e) => e.key.toLowerCase() === 'x' || e.key.toLowerCase() === 'v').filter((e) => e.repeat);
      assert.ok(repeats.length >= 3, `${keys}: the held key repeated (${repeats.length} repeats)`);
      assert.deepEqual(runs, [id], keys);
    }
  });

  await t.test('held Ctrl+X with the real cut and the real X clipboard cuts once', async () => {
    await watch([]);
    await page(`
      const layer = app.activeLayer();
      const { width, height } = app.compositor;
      const bytes = new Uint8Array(width * height * 4);
      for (let y = 4; y < 6; y++) for (let x = 4; x < 8; x++) bytes.set([0, 128, 255, 255], ((height - 1 - y) * width + x) * 4);
      app.compositor.writePixels(layer.target, bytes);
      app.setSelection({ x: 4, y: 4, w: 4, h: 2, mask: null });
      window.__before = { revision: app.systemClipboard.revision, edits: app.history.timeline().entries.length };`);
    await xdotool('keydown', 'ctrl+x');
    await sleep(1200);
    await xdotool('keyup', 'ctrl+x');
    await sleep(300);
    const after = await page(`await app.systemClipboard.baseline;
      const { entries } = app.history.timeline();
      return { revisions: app.systemClipboard.revision - window.__before.revision,
        edits: entries.length - window.__before.edits, last: entries.at(-1)?.label ?? entries.at(-1) };`);
    assert.equal(after.revisions, 1, 'one copy');
    assert.equal(after.edits, 1, 'one undo entry');
    const png = await run('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-o'], { env: desktop.env, encoding: 'buffer' });
    assert.equal(png.stdout.subarray(1, 4).toString('latin1'), 'PNG');
    assert.equal(png.stdout.readUInt32BE(16), 4);
    assert.equal(png.stdout.readUInt32BE(20), 2);
  });

  await t.test('in an open dialog, Escape closes it natively and Alt with a letter presses its control once', async () => {
    await watch([]);
    await page(`
      const dialog = document.createElement('dialog');
      dialog.id = 'real-dialog';
      dialog.innerHTML = '<button type="button" data-mnemonic="s" id="real-save">Save</button><button type="button">Other</button>';
      document.body.append(dialog);
      window.__oxapaintPage.applyMnemonic(dialog.querySelector('#real-save'));
      window.__presses = 0;
      dialog.querySelector('#real-save').addEventListener('click', () => { window.__presses += 1; });
      dialog.showModal();
      dialog.querySelectorAll('button')[1].focus();`);
    await xdotool('key', '--clearmodifiers', 'alt+s');
    await sleep(300);
    assert.equal(await page('return window.__presses;'), 1);
    const toolBefore = await page('return hooks.currentTool();');
    await xdotool('key', 'Escape');
    await waitFor(() => page(`return !document.getElementById('real-dialog').open;`), { what: 'the dialog to close' });
    assert.equal(await page('return hooks.currentTool();'), toolBefore);
    await page(`document.getElementById('real-dialog').remove();`);
  });

  await t.test('Alt+M in Resize image switches Maintain aspect ratio, the check box that carries the letter', async () => {
    await watch([]);
    await page(`await hooks.actions.resize();`);
    const marks = await page(`
      const lock = document.getElementById('resize-lock');
      return { shortcut: lock.getAttribute('aria-keyshortcuts'), underlined: lock.labels[0].querySelector('u')?.textContent ?? null };`);
    assert.deepEqual(marks, { shortcut: 'Alt+M', underlined: 'M' });
    const lockState = () => page(`const lock = document.getElementById('resize-lock');
      return { checked: lock.checked, focused: document.activeElement === lock };`);
    const start = await lockState();
    for (const checked of [!start.checked, start.checked]) {
      await xdotool('key', '--clearmodifiers', 'alt+m');
      await waitFor(async () => (await lockState()).checked === checked || undefined, { what: `the check box ${checked ? 'on' : 'off'}` });
      assert.deepEqual(await lockState(), { checked, focused: true });
    }
    await xdotool('key', 'Escape');
    await waitFor(() => page(`return !document.getElementById('resize-dialog').open;`), { what: 'the dialog to close' });
  });

  await t.test('keys typed into a focused field stay there', async () => {
    await watch(['select-all']);
    await page(`
      const field = document.createElement('input');
      field.id = 'real-field';
      field.value = 'ab';
      document.body.prepend(field);
      field.focus();
      field.setSelectionRange(2, 2);`);
    const toolBefore = await page('return hooks.currentTool();');
    await xdotool('type', '--delay', '30', 'e1');
    await xdotool('key', 'ctrl+a');
    await sleep(300);
    const state = await page(`
      const field = document.getElementById('real-field');
      const state = { value: field.value, selected: [field.selectionStart, field.selectionEnd], tool: hooks.currentTool(), runs: window.__runs };
      field.remove();
      return state;`);
    assert.deepEqual(state, { value: 'abe1', selected: [0, 4], tool: toolBefore, runs: [] });
  });

  await t.test('no native key quits past the page', async () => {
    for (const keys of ['ctrl+q', 'ctrl+w']) await xdotool('key', keys);
    await sleep(500);
    assert.equal(app.child.exitCode, null);
    assert.equal(await page('return 1 + 1;'), 2);
  });

  await page(`Object.assign(hooks.actions, window.__savedActions); window.removeEventListener('keydown', window.__keyWatch, true);`);
});
