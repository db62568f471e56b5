// The history panel in the running editor: its rows, their marks and the
// buttons' states follow the history, and clicks move through it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor } from './engine-program.mjs';

let editor;
before(async () => {
  editor = await startEditor();
});
after(async () => {
  await editor?.close();
});

const walk = `
const list = document.getElementById('history-list');
const undo = document.getElementById('history-undo');
const redo = document.getElementById('history-redo');
const snap = (step) => ({
  step,
  rows: [...list.children].map((row) => [row.textContent, row.classList.contains('current') ? 'current' : row.classList.contains('future') ? 'future' : '']),
  undoDisabled: undo.disabled,
  redoDisabled: redo.disabled,
});
const layer = app.layers[0];
const steps = [snap('start')];
app.history.push(layer, 'Edit one'); steps.push(snap('edit one'));
app.history.push(layer, 'Edit two'); steps.push(snap('edit two'));
undo.click(); steps.push(snap('undo button'));
list.children[0].click(); steps.push(snap('click New document'));
redo.click(); steps.push(snap('redo button'));
list.children[2].click(); steps.push(snap('click Edit two'));
app.history.clear(); steps.push(snap('clear'));
return steps;
`;

test('the panel lists the timeline under "New document" and drives it', async () => {
  const steps = await editor.runJs(walk);
  const row = (label, mark = '') => [label, mark];
  const expected = [
    ['start', [row('New document', 'current')], true, true],
    ['edit one', [row('New document'), row('Edit one', 'current')], false, true],
    ['edit two', [row('New document'), row('Edit one'), row('Edit two', 'current')], false, true],
    ['undo button', [row('New document'), row('Edit one', 'current'), row('Edit two', 'future')], false, false],
    ['click New document', [row('New document', 'current'), row('Edit one', 'future'), row('Edit two', 'future')], true, false],
    ['redo button', [row('New document'), row('Edit one', 'current'), row('Edit two', 'future')], false, false],
    ['click Edit two', [row('New document'), row('Edit one'), row('Edit two', 'current')], false, true],
    ['clear', [row('New document', 'current')], true, true],
  ];
  assert.deepEqual(
    steps.map((s) => [s.step, s.rows, s.undoDisabled, s.redoDisabled]),
    expected,
  );
});
