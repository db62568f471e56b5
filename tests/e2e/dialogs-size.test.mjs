// The page's own dialogs in the real web view: presets, the aspect lock,
// the anchor grid, the question before New replaces unsaved work, and the
// update dialog's texts on an edition without an update platform.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { useEditor } from './editor-program.mjs';

const editor = useEditor();

const PRELUDE = `
const byId = (id) => document.getElementById(id);
const tick = () => new Promise((resolve) => setTimeout(resolve, 30));
const type = (id, value) => { byId(id).value = String(value); byId(id).dispatchEvent(new Event('input', { bubbles: true })); };
const altKey = (key) => window.dispatchEvent(new KeyboardEvent('keydown', { key, altKey: true, bubbles: true, cancelable: true }));
`;

test('New image: presets by Alt+digit, sizes checked, and a question before unsaved work goes', async () => {
  const result = await editor.page(`${PRELUDE}
    byId('new-w').value = '5'; byId('new-h').value = '5';
    document.querySelector('[data-action="new"]').click();
    await tick();
    const opened = byId('new-dialog').open;
    const filled = [byId('new-w').value, byId('new-h').value];
    altKey('1'); await tick();
    const preset1080 = [byId('new-w').value, byId('new-h').value];
    altKey('a'); await tick();
    const presetA4 = [byId('new-w').value, byId('new-h').value];
    const refused = [];
    for (const [w, h] of [['0', '10'], ['8193', '10'], ['', '10'], ['abc', '10']]) {
      byId('new-w').value = w; byId('new-h').value = h;
      byId('new-ok').click(); await tick();
      refused.push(byId('new-dialog').open && app.compositor.width === 1024);
    }
    // A clean document is replaced at once; 1e3 is a thousand pixels.
    byId('new-w').value = '1e3'; byId('new-h').value = '12.7';
    byId('new-ok').click(); await tick();
    const created = [app.compositor.width, app.compositor.height, byId('new-dialog').open];
    // A changed one asks first; Cancel keeps it and the dialog stays open.
    app.history.markDirty();
    document.querySelector('[data-action="new"]').click(); await tick();
    byId('new-w').value = '64'; byId('new-h').value = '32';
    byId('new-ok').click(); await tick();
    const question = document.querySelector('dialog.question-dialog[open]');
    const questionText = question?.querySelector('p')?.textContent;
    question.querySelector('button[value="cancel"]').click(); await tick();
    const kept = [app.compositor.width, app.history.dirty, byId('new-dialog').open];
    byId('new-ok').click(); await tick();
    document.querySelector('dialog.question-dialog[open] button.primary').click(); await tick();
    const replaced = [app.compositor.width, app.compositor.height, app.history.dirty, byId('new-dialog').open];
    return { opened, filled, preset1080, presetA4, refused, created, questionText, kept, replaced };
  `);
  assert.equal(result.opened, true);
  assert.deepEqual(result.filled, ['1024', '704'], 'the action fills the fields with the canvas size');
  assert.deepEqual(result.preset1080, ['1920', '1080']);
  assert.deepEqual(result.presetA4, ['1240', '1754']);
  assert.deepEqual(result.refused, [true, true, true, true]);
  assert.deepEqual(result.created, [1000, 12, false]);
  assert.equal(result.questionText, 'Create a new image and discard changes to the current image?');
  assert.deepEqual(result.kept, [1000, true, true]);
  assert.deepEqual(result.replaced, [64, 32, false, false]);
});

test('Resize image keeps the proportions; Canvas size keeps its anchor; each is one undo entry', async () => {
  await editor.tool('new_document', { width: 1024, height: 704 });
  const result = await editor.page(`${PRELUDE}
    document.querySelector('[data-action="resize"]').click(); await tick();
    const filled = [byId('resize-w').value, byId('resize-h').value, byId('resize-lock').checked];
    type('resize-w', 512); const h512 = byId('resize-h').value;
    type('resize-w', 1); const h1 = byId('resize-h').value;
    type('resize-h', 352); const w352 = byId('resize-w').value;
    byId('resize-ok').click(); await tick();
    const resized = [app.compositor.width, app.compositor.height, app.history.timeline().entries.length, byId('resize-dialog').open];
    document.querySelector('[data-action="canvas-size"]').click(); await tick();
    document.querySelector('#anchor-grid button:nth-child(9)').click();
    byId('canvas-w').value = '600'; byId('canvas-h').value = '400';
    byId('canvas-ok').click(); await tick();
    const canvas = [app.compositor.width, app.compositor.height, app.history.timeline().entries.length];
    document.querySelector('[data-action="canvas-size"]').click(); await tick();
    const selected = [...document.querySelectorAll('#anchor-grid button')].map((b) => b.classList.contains('selected'));
    byId('canvas-dialog').close();
    return { filled, h512, h1, w352, resized, canvas, selected };
  `);
  assert.deepEqual(result.filled, ['1024', '704', true]);
  assert.equal(result.h512, '352');
  assert.equal(result.h1, '1');
  assert.equal(result.w352, '512');
  assert.deepEqual(result.resized, [512, 352, 1, false]);
  assert.deepEqual(result.canvas, [600, 400, 2]);
  assert.deepEqual(result.selected, [false, false, false, false, false, false, false, false, true], 'the anchor survives reopening');
});

test('About, Revision History and the update dialog show their texts', async () => {
  const result = await editor.page(`${PRELUDE}
    document.querySelector('[data-action="about"]').click(); await tick();
    const about = [byId('about-dialog').open, byId('about-dialog').querySelector('[data-build-info]').textContent];
    byId('about-close').click();
    document.querySelector('[data-action="revision-history"]').click(); await tick();
    const entries = [...byId('revision-history-dialog').querySelectorAll('.revision h3')].map((h) => h.textContent);
    byId('revision-history-close').click();
    document.querySelector('[data-action="check-updates"]').click();
    for (let i = 0; i < 50 && byId('updates-dialog').getAttribute('aria-busy') !== 'false'; i += 1) await tick();
    const updates = {
      open: byId('updates-dialog').open,
      current: byId('updates-current').textContent,
      status: byId('updates-status').textContent,
      retryHidden: byId('updates-retry').hidden,
      downloadHidden: byId('updates-download').hidden,
      width: byId('updates-dialog').getBoundingClientRect().width,
    };
    byId('updates-close').click(); await tick();
    return { about, entries, updates, anyOpen: document.querySelector('dialog[open]') !== null };
  `);
  assert.equal(result.about[0], true);
  assert.match(result.about[1], /^Version 1\.0\.12 \(45\)/);
  assert.equal(result.entries.length, 11);
  assert.equal(result.entries[0], '1.0.12 (45) — Tip Brindle a coffee');
  assert.deepEqual(result.updates, {
    open: true,
    current: 'Installed: Oxa Paint 1.0.12 (45)',
    status: 'Update checks are available in the Windows desktop app.',
    retryHidden: true,
    downloadHidden: true,
    width: result.updates.width,
  });
  assert.ok(result.updates.width <= 620);
  assert.equal(result.anyOpen, false);
});
