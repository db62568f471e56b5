// The window's shortcut keys in the real page: synthetic keydowns on the
// window with every action, the tool choice and the brush size replaced by
// spies, from each kind of focus, with a menu or a dialog open, each row also
// with Shift and as an auto-repeat.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor } from './editor-program.mjs';

const editor = useEditor();

// One key press per case, in the page. Answers, per case, the spies' calls in
// order, whether the default was prevented and whether a menu is still open.
const RUN_CASES = `
const calls = [];
const saved = { actions: { ...hooks.actions }, selectTool: hooks.selectTool, setBrushSize: hooks.setBrushSize, setSelection: app.setSelection };
const tool = app.toolManager.current;
const savedTool = { cancel: tool.cancel, commitNow: tool.commitNow };
for (const id of Object.keys(hooks.actions)) hooks.actions[id] = () => { calls.push(id); };
hooks.selectTool = (id) => calls.push('tool ' + id);
hooks.setBrushSize = (n) => calls.push('size ' + n);
app.setSelection = (s) => calls.push('setSelection ' + s);
tool.cancel = () => calls.push('cancel');
tool.commitNow = () => calls.push('commitNow');

const box = document.createElement('div');
box.innerHTML = '<input id="t-range" type="range"><select id="t-select"><option>a</option></select>'
  + '<input id="t-number" type="number" value="5"><input id="t-text" type="text" value="abc">';
document.body.append(box);
const dialog = document.createElement('dialog');
dialog.innerHTML = '<button type="button">Close</button>';
document.body.append(dialog);
const results = [];
try {
  for (const c of CASES) {
    calls.length = 0;
    document.activeElement?.blur?.();
    if (c.focus !== 'body') document.getElementById('t-' + c.focus).focus();
    if (c.menu) document.querySelector('#menu-view > .menu-btn').click();
    if (c.dialog) dialog.showModal();
    const event = new KeyboardEvent('keydown', {
      key: c.key, ctrlKey: c.ctrl, shiftKey: c.shift, altKey: c.alt, repeat: c.repeat, bubbles: true, cancelable: true,
    });
    window.dispatchEvent(event);
    results.push({ calls: [...calls], prevented: event.defaultPrevented, menuOpen: document.querySelector('.menu.open') !== null });
    if (dialog.open) dialog.close();
    document.body.click();
  }
} finally {
  Object.assign(hooks.actions, saved.actions);
  hooks.selectTool = saved.selectTool;
  hooks.setBrushSize = saved.setBrushSize;
  app.setSelection = saved.setSelection;
  Object.assign(tool, savedTool);
  box.remove();
  dialog.remove();
}
return results;
`;

// [keys, where, outcome, shifted outcome, repeated outcome, shifted repeat].
// where: the focus (body, range, select, number, text) plus " menu" or
// " dialog". An outcome is [calls, prevented, a menu still open]. The
// shifted and the repeated outcome default to the plain one; the shifted
// repeat defaults to the repeated one when that differs, else the shifted.
const NONE = [[], false, false];
const rows = [
  // Escape: with a menu open only the menu closes; otherwise the tool's
  // edit is cancelled, the selection dropped and the pan tool chosen.
  ['Escape', 'body menu', [[], true, false]],
  ['Escape', 'body', [['cancel', 'setSelection null', 'tool pan'], false, false]],
  // Ctrl+A: everywhere but in text fields, and it closes the menus.
  ['Ctrl+a', 'body', [['select-all'], true, false]],
  ['Ctrl+a', 'range', [['select-all'], true, false]],
  ['Ctrl+a', 'select', [['select-all'], true, false]],
  ['Ctrl+a', 'number', NONE],
  ['Ctrl+a', 'text', NONE],
  ['Ctrl+a', 'body menu', [['select-all'], true, false]],
  ['Ctrl+Alt+a', 'body', NONE],
  // Form controls and Alt keep every other key for themselves.
  ['b', 'range', NONE],
  ['b', 'select', NONE],
  ['b', 'number', NONE],
  ['b', 'text', NONE],
  ['Ctrl+s', 'select', NONE],
  ['Ctrl+z', 'text', NONE],
  ['Alt+b', 'body', NONE],
  ['Alt+b', 'body menu', [[], false, true]],
  // Ctrl+S saves (Shift: Save As) and closes the menus.
  ['Ctrl+s', 'body', [['save'], true, false], [['save-as'], true, false]],
  ['Ctrl+s', 'body menu', [['save'], true, false], [['save-as'], true, false]],
  // Zoom keys with or without Ctrl; they leave a menu open.
  ['+', 'body', [['zoom-in'], true, false]],
  ['=', 'body', [['zoom-in'], true, false]],
  ['-', 'body', [['zoom-out'], true, false]],
  ['Ctrl+=', 'body', [['zoom-in'], true, false]],
  ['Ctrl+-', 'body', [['zoom-out'], true, false]],
  ['-', 'body menu', [['zoom-out'], true, true]],
  // History.
  ['Ctrl+z', 'body', [['undo'], true, false], [['redo'], true, false]],
  ['Ctrl+y', 'body', [['redo'], true, false]],
  ['Ctrl+z', 'body menu', [['undo'], true, true], [['redo'], true, true]],
  // Ctrl+X cuts, Ctrl+Shift+X crops through runAction (closing the menus);
  // neither repeats.
  ['Ctrl+x', 'body', [['cut'], true, false], [['crop-to-selection'], true, false], [[], true, false]],
  ['Ctrl+x', 'body menu', [['cut'], true, true], [['crop-to-selection'], true, false], [[], true, true]],
  ['Ctrl+c', 'body', [['copy'], true, false], [['copy-merged'], true, false]],
  // Ctrl+V runs the paste action itself, once for a held key.
  ['Ctrl+v', 'body', [['paste'], true, false], undefined, [[], true, false]],
  ['Ctrl+v', 'text', NONE],
  ['Ctrl+d', 'body', [['deselect'], true, false]],
  // Other Ctrl keys are the web view's.
  ['Ctrl+b', 'body', NONE],
  ['Ctrl+1', 'body', NONE],
  ['Ctrl+0', 'body', NONE],
  // Enter commits the tool's pending edit.
  ['Enter', 'body', [['commitNow'], false, false]],
  // Tool letters; Shift does not change a letter.
  ...Object.entries({
    b: 'brush', h: 'chalk', e: 'eraser', g: 'fill', i: 'eyedropper', l: 'line', c: 'curve',
    r: 'rect', o: 'ellipse', m: 'move', s: 'select', k: 'lasso', w: 'wand',
  }).map(([letter, tool]) => [letter, 'body', [[`tool ${tool}`], false, false]]),
  ['b', 'body menu', [['tool brush'], false, true]],
  ['p', 'body', NONE],
  // Brush size in steps of two from the default 24.
  ['[', 'body', [['size 22'], false, false]],
  [']', 'body', [['size 26'], false, false]],
  ['1', 'body', [['zoom-100'], false, false]],
  ['0', 'body', [['zoom-fit'], false, false]],
  [' ', 'body', [['tool pan'], true, false]],
  // While a dialog is open the page's keys are off.
  ...['Escape', 'Ctrl+a', 'Ctrl+s', 'Ctrl+x', 'Ctrl+v', 'b', ' ', '1'].map((keys) => [keys, 'body dialog', NONE]),
];

function parseKeys(keys) {
  const parts = keys.split(/\+(?=.)/);
  const key = parts.pop();
  return { key, ctrl: parts.includes('Ctrl'), alt: parts.includes('Alt') };
}

function cases() {
  const list = [];
  for (const [keys, where, plain, shifted = plain, repeated = plain, shiftedRepeat] of rows) {
    const [focus, extra] = where.split(' ');
    const { key, ctrl, alt } = parseKeys(keys);
    const variants = [
      [false, false, plain],
      [true, false, shifted],
      [false, true, repeated],
      [true, true, shiftedRepeat ?? (repeated === plain ? shifted : repeated)],
    ];
    for (const [shift, repeat, expected] of variants) {
      // A real Shift+letter carries the capital letter.
      const shownKey = shift && /^[a-z]$/.test(key) ? key.toUpperCase() : key;
      list.push({
        name: `${shift ? 'Shift+' : ''}${keys}${repeat ? ' (repeat)' : ''} in ${where}`,
        event: { key: shownKey, ctrl, alt, shift, repeat, focus, menu: extra === 'menu', dialog: extra === 'dialog' },
        expected: { calls: expected[0], prevented: expected[1], menuOpen: expected[2] },
      });
    }
  }
  return list;
}

test('every shortcut row, with and without Shift and as a repeat, from every focus', async () => {
  const all = cases();
  const results = await editor.page(`const CASES = ${JSON.stringify(all.map((c) => c.event))};\n${RUN_CASES}`);
  assert.equal(results.length, all.length);
  const wrong = [];
  all.forEach((c, i) => {
    try {
      assert.deepEqual(results[i], c.expected);
    } catch {
      wrong.push(`${c.name}: got ${JSON.stringify(results[i])}, want ${JSON.stringify(c.expected)}`);
    }
  });
  assert.deepEqual(wrong, []);
});

test('the keys change the real tool and brush size', async () => {
  const steps = [
    [{ key: 'e' }, 'eraser'],
    [{ key: 'B', shift: true }, 'brush'],
    [{ key: 'h' }, 'chalk'],
    [{ key: 'b', ctrl: true }, 'chalk'],
    [{ key: 'b' }, 'brush'],
  ];
  for (const [args, tool] of steps) assert.equal((await editor.tool('press_key', args)).tool, tool, JSON.stringify(args));
  const sizes = await editor.page(`
    const sizes = [];
    for (const [start, key] of [[1, '['], [249, ']'], [250, ']'], [24, '[']]) {
      hooks.setBrushSize(start);
      window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
      sizes.push(app.state.size);
    }
    return sizes;`);
  assert.deepEqual(sizes, [1, 250, 250, 22]);
});

test('press_key dispatches a bubbling, cancelable keydown on the window and needs a key', async () => {
  const needed = { error: 'key is required, e.g. "Enter", "Escape", "b", "]"' };
  for (const args of [{ key: '' }, {}, { key: 5 }]) assert.deepEqual(await editor.tool('press_key', args), needed);
  const seen = await editor.page(`
    let seen = null;
    const listen = (e) => {
      seen = { target: e.target === window, bubbles: e.bubbles, cancelable: e.cancelable,
        ctrl: e.ctrlKey, shift: e.shiftKey, alt: e.altKey, meta: e.metaKey, key: e.key };
    };
    window.addEventListener('keydown', listen, true);
    try {
      await call('press_key', { key: 'q', ctrl: 1, shift: 'yes', alt: 0 });
    } finally {
      window.removeEventListener('keydown', listen, true);
    }
    return seen;`);
  assert.deepEqual(seen, { target: true, bubbles: true, cancelable: true, ctrl: true, shift: true, alt: false, meta: false, key: 'q' });
});
