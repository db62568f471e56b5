// The action table: what each of the 38 actions starts, with which
// arguments, and how a failure or a missing operation reaches the user.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createActionRunner, createActionTable } from '../../web/src/actions/action-table.js';

// A document of 300 × 200 at zoom 2 with one layer; every operation is a
// recording fake.
function makeEditor({ selection = null, pointerDown = false, wired = true } = {}) {
  const calls = [];
  const record = (name) => (...args) => {
    calls.push([name, ...args]);
    return name === 'pickImageFile' ? `file(${args[0]})` : undefined;
  };
  const layer = { clear: record('layer.clear') };
  const names = ['saveDocument', 'pickImageFile', 'openFile', 'importFile', 'exitApp', 'transformDocument',
    'cropToSelection', 'eraseSelection', 'checkForUpdates', 'openDonationPage', 'showAIHelp'];
  const operations = wired ? Object.fromEntries(names.map((name) => [name, record(name)])) : {};
  const fields = {};
  const dialogs = {};
  const doc = {
    getElementById(id) {
      if (id.endsWith('dialog')) return (dialogs[id] ??= { showModal: () => calls.push(['showModal', id]) });
      return (fields[id] ??= { value: '' });
    },
  };
  const app = {
    zoom: 2,
    selection,
    compositor: { width: 300, height: 200 },
    brushEngine: 'engine',
    toolManager: { pointerDown, current: { commitNow: record('commitNow') } },
    history: { undo: () => { calls.push(['undo']); return true; }, redo: () => { calls.push(['redo']); return false; }, push: record('push') },
    activeLayer: () => layer,
    requestRender: record('requestRender'),
    toast: record('toast'),
  };
  if (wired) {
    for (const name of ['layerAction', 'cutSelection', 'copySelection', 'pasteClipboard', 'selectAll', 'setSelection', 'zoomAtCenter', 'zoomToFit']) {
      app[name] = record(name);
    }
  }
  const actions = createActionTable({ app, doc, operations });
  return { app, actions, calls, fields, layer };
}

test('each action starts its operation with the arguments it needs', async () => {
  const expected = {
    new: [['showModal', 'new-dialog']],
    open: [['pickImageFile', true], ['openFile', 'file(true)']],
    import: [['pickImageFile', false], ['importFile', 'file(false)']],
    save: [['saveDocument', {}]],
    'save-as': [['saveDocument', { saveAs: true }]],
    'export-png': [['saveDocument', { exportFormat: 'png' }]],
    'export-jpg': [['saveDocument', { exportFormat: 'jpg' }]],
    'export-webp': [['saveDocument', { exportFormat: 'webp' }]],
    exit: [['exitApp']],
    'layer-add': [['layerAction', 'add']],
    'layer-dup': [['layerAction', 'dup']],
    'layer-delete': [['layerAction', 'delete']],
    'layer-merge': [['layerAction', 'merge']],
    undo: [['undo'], ['requestRender']],
    redo: [['redo']],
    cut: [['cutSelection']],
    copy: [['copySelection']],
    'copy-merged': [['copySelection', { merged: true }]],
    paste: [['pasteClipboard']],
    'select-all': [['selectAll']],
    deselect: [['setSelection', null]],
    'crop-to-selection': [['toast', 'Make a selection before cropping']],
    'clear-layer': [['push', 'layer', 'Clear layer'], ['layer.clear'], ['requestRender']],
    resize: [['showModal', 'resize-dialog']],
    'canvas-size': [['showModal', 'canvas-dialog']],
    'flip-h': [['transformDocument', 'flipH']],
    'flip-v': [['transformDocument', 'flipV']],
    'rot-cw': [['transformDocument', 'rotCW']],
    'rot-ccw': [['transformDocument', 'rotCCW']],
    'zoom-in': [['zoomAtCenter', 2.5]],
    'zoom-out': [['zoomAtCenter', 1.6]],
    'zoom-100': [['zoomAtCenter', 1]],
    'zoom-fit': [['zoomToFit']],
    about: [['showModal', 'about-dialog']],
    'revision-history': [['showModal', 'revision-history-dialog']],
    'check-updates': [['checkForUpdates']],
    'tip-brindle': [['openDonationPage']],
    'ai-help': [['showAIHelp']],
  };
  assert.deepEqual(Object.keys(makeEditor().actions).sort(), Object.keys(expected).sort());
  for (const [id, calls] of Object.entries(expected)) {
    const editor = makeEditor();
    await editor.actions[id]();
    const seen = editor.calls.map((call) => call.map((part) => (part === editor.layer ? 'layer' : part)));
    assert.deepEqual(seen, calls, id);
  }
});

test('the size dialogs open filled with the canvas size', async () => {
  const editor = makeEditor();
  for (const id of ['new', 'resize', 'canvas-size']) await editor.actions[id]();
  const values = Object.fromEntries(Object.entries(editor.fields).map(([id, field]) => [id, field.value]));
  assert.deepEqual(values, {
    'new-w': '300', 'new-h': '200', 'resize-w': '300', 'resize-h': '200', 'canvas-w': '300', 'canvas-h': '200',
  });
});

test('crop waits for a press to end, commits the pending edit first, then crops', async () => {
  const selection = { x: 0, y: 0, w: 5, h: 5 };
  const pressed = makeEditor({ selection, pointerDown: true });
  await pressed.actions['crop-to-selection']();
  assert.deepEqual(pressed.calls, []);
  const ready = makeEditor({ selection });
  await ready.actions['crop-to-selection']();
  assert.deepEqual(ready.calls, [['commitNow'], ['cropToSelection']]);
});

test('clear inside a selection erases the selected pixels under its own undo label', async () => {
  const selection = { x: 1, y: 1, w: 2, h: 2 };
  const editor = makeEditor({ selection });
  await editor.actions['clear-layer']();
  const seen = editor.calls.map((call) => call.map((part) => (part === editor.layer ? 'layer' : part)));
  assert.deepEqual(seen, [['push', 'layer', 'Clear selection'], ['eraseSelection', 'engine', 'layer', selection], ['requestRender']]);
});

test('runAction closes the menus and turns failures into the action notice', async () => {
  const notices = [];
  let closed = 0;
  const actions = {
    broken: () => { throw new Error('disk full'); },
    rejects: async () => { throw 'plain value'; },
    fine: async () => {},
  };
  const runAction = createActionRunner({ actions, closeMenus: () => { closed += 1; }, toast: (text) => notices.push(text) });
  for (const id of ['broken', 'rejects', 'fine', 'no-such-action', 'toString']) await runAction(id);
  assert.equal(closed, 5);
  assert.deepEqual(notices, ['Could not complete action: disk full', 'Could not complete action: plain value']);
});

test('an operation that is not built yet fails with a sentence naming it, before any dialog shows', async () => {
  const editor = makeEditor({ wired: false });
  const notices = [];
  const runAction = createActionRunner({ actions: editor.actions, closeMenus() {}, toast: (text) => notices.push(text) });
  for (const id of ['open', 'save', 'flip-h', 'cut', 'deselect']) await runAction(id);
  assert.deepEqual(notices, [
    'Could not complete action: This part of the editor is not available yet (pickImageFile)',
    'Could not complete action: This part of the editor is not available yet (saveDocument)',
    'Could not complete action: This part of the editor is not available yet (transformDocument)',
    'Could not complete action: This part of the editor is not available yet (cutSelection)',
    'Could not complete action: This part of the editor is not available yet (setSelection)',
  ]);
  assert.deepEqual(editor.calls, []);
});

test('a missing dialog is named in the notice', async () => {
  const notices = [];
  const actions = createActionTable({
    app: { compositor: { width: 1, height: 1 } },
    doc: { getElementById: () => null },
    operations: {},
  });
  const runAction = createActionRunner({ actions, closeMenus() {}, toast: (text) => notices.push(text) });
  for (const id of ['new', 'about']) await runAction(id);
  assert.deepEqual(notices, [
    'Could not complete action: The New image dialog is not available yet',
    'Could not complete action: The About dialog is not available yet',
  ]);
});
