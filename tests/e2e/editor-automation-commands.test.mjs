// get_state, history and run_js as an MCP client sees them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor } from './editor-program.mjs';

const editor = useEditor();

test('get_state reports the whole editor state with the reply summary', async () => {
  const state = await editor.tool('get_state');
  const { state: summary, ...snapshot } = state;
  assert.deepEqual(summary, {
    active_layer: { index: 0, name: 'Background' }, document: { height: 704, width: 1024 },
    last_edit: null, layer_count: 1, selection: null,
  });
  assert.equal(snapshot.version, '1.0.12 (45)');
  assert.deepEqual(snapshot.document, { height: 704, width: 1024 });
  assert.deepEqual(snapshot.layers, [{ active: true, blend_mode: 'Normal', index: 0, name: 'Background', opacity: 1, visible: true }]);
  assert.equal(snapshot.active_layer, 0);
  assert.equal(snapshot.tool, 'brush');
  assert.deepEqual(snapshot.color, { alpha: 1, hex: '#3aa0ff' });
  assert.deepEqual(snapshot.options, {
    brush_style: 'smooth', fill_mode: 'contiguous', fill_tolerance: 32, flow: 100, hardness: 70, size: 24,
    wand_sample_merged: true, wand_tolerance: 32,
  });
  assert.equal(snapshot.selection, null);
  assert.equal(snapshot.clipboard, null);
  assert.deepEqual(snapshot.history, { cursor: -1, entries: [] });
  assert.equal(snapshot.pending_line_points, 0);
  assert.ok(snapshot.zoom > 0 && snapshot.zoom <= 1, `zoom to fit: ${snapshot.zoom}`);
  assert.equal(snapshot.cursor_size, 'normal');
  assert.equal(snapshot.tools.length, 14);
  assert.equal(snapshot.blend_modes.length, 12);
  assert.deepEqual(snapshot.effects.map((e) => e.id),
    ['brightness-contrast', 'hue-saturation', 'gaussian-blur', 'pixelate', 'invert', 'grayscale', 'sepia']);
});

test('history lists, undoes and jumps, and reports its argument errors', async () => {
  // Two edits recorded the way every editing part records them.
  await editor.page(`
    const layer = app.activeLayer();
    for (const label of ['First', 'Second']) {
      app.history.push(layer, label);
      app.brushEngine.fillRect(layer, 0, 0, 10, 10, { r: 1, g: 0, b: 0, a: 1 });
    }`);
  const steps = [
    [{ action: 'list' }, { changed: false, cursor: 1, entries: ['First', 'Second'] }],
    [{ action: 'undo' }, { changed: true, cursor: 0, entries: ['First', 'Second'] }],
    [{ action: 'redo' }, { changed: true, cursor: 1, entries: ['First', 'Second'] }],
    [{ action: 'redo' }, { changed: false, cursor: 1, entries: ['First', 'Second'] }],
    [{ action: 'jump', index: '-1' }, { changed: true, cursor: -1, entries: ['First', 'Second'] }],
    [{ action: 'jump', index: 0.6 }, { changed: true, cursor: 1, entries: ['First', 'Second'] }],
    [{ action: 'rewind' }, { error: 'action must be one of: list, undo, redo, jump' }],
    [{ action: 'jump' }, { error: 'index must be a number' }],
    [{ action: 'jump', index: 2 }, { error: 'index must be between -1 and 1 (got 2)' }],
  ];
  for (const [args, expected] of steps) {
    const { state, ...reply } = await editor.tool('history', args);
    assert.deepEqual(reply, expected, JSON.stringify(args));
    if (!expected.error) assert.equal(state.last_edit, expected.cursor >= 0 ? expected.entries[expected.cursor] : null);
  }
});

test('run_js answers JSON-safe results and the body\'s errors', async () => {
  const cases = [
    ['return 1 + 1', { result: 2 }],
    ['return document.getElementById("gl-canvas")', { result: '<canvas#gl-canvas>' }],
    ['return new Uint8Array(300)', { result: '[Uint8Array length 300]' }],
    ['return [NaN, undefined, () => 1]', { result: ['NaN', null, '[function anonymous]'] }],
    ['const a = [1]; return { a, b: a }', { result: { a: [1], b: '[circular]' } }],
    ['return app.layers[0].name', { result: 'Background' }],
    ['return hooks.currentTool()', { result: 'brush' }],
    // The hooks are exactly these page functions.
    ['return Object.keys(hooks).sort()', { result: ['actions', 'currentTool', 'cursorScale', 'importFile', 'openFile',
      'selectTool', 'setBrushSize', 'setCursorScale'] }],
    ['app.toast("hello")', { result: null, messages: ['hello'] }],
    ['throw new Error("bad body")', { error: 'bad body' }],
    ['return (', { error: /./ }],
  ];
  for (const [code, expected] of cases) {
    const { state, ...reply } = await editor.tool('run_js', { code });
    if (expected.error instanceof RegExp) {
      assert.match(reply.error, expected.error, code);
      continue;
    }
    assert.deepEqual(reply, expected, code);
    if (!expected.error) assert.equal(state.layer_count, 1);
  }
  assert.deepEqual(await editor.tool('run_js', { code: 5 }),
    { error: 'code must be a string (an async function body; use return)' });
});
