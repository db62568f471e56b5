// The editor page itself: its start-up state, a stroke painted with pointer
// events on the overlay and undone, and the automation queue seen from the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { POINTER_PRELUDE, useEditor } from './editor-program.mjs';

const editor = useEditor();

test('the editor starts with its white 1024 × 704 document and the default options', async () => {
  const state = await editor.page(`
    const layer = app.layers[0];
    const pixels = app.compositor.readPixels(layer.target);
    let notWhite = 0;
    for (let i = 0; i < pixels.length; i++) if (pixels[i] !== 255) notWhite++;
    const glCanvas = document.getElementById('gl-canvas');
    return {
      size: [app.compositor.width, app.compositor.height],
      canvasSize: [glCanvas.width, glCanvas.height],
      layers: app.layers.map((l) => ({ id: l.id, name: l.name, visible: l.visible, opacity: l.opacity, blendMode: l.blendMode })),
      active: app.activeLayer() === layer,
      notWhite,
      selection: app.selection,
      history: app.history.timeline(),
      dirty: app.history.dirty,
      tool: hooks.currentTool(),
      brushIsCurrent: app.toolManager.current === app.toolManager.tools.brush,
      title: document.title,
      session: app.documentSession,
      state: app.state,
      statusDoc: document.getElementById('status-doc').textContent,
      statusMsg: document.getElementById('status-msg').textContent,
      published: window.__app === app,
      commandCount: window.__oxapaint.commands.length,
      snapshotKeys: Object.keys((await call('get_state')).value),
    };
  `);
  assert.deepEqual(state, {
    size: [1024, 704],
    canvasSize: [1024, 704],
    layers: [{ id: 1, name: 'Background', visible: true, opacity: 1, blendMode: 0 }],
    active: true,
    notWhite: 0,
    selection: null,
    history: { entries: [], cursor: -1 },
    dirty: false,
    tool: 'brush',
    brushIsCurrent: true,
    title: 'Untitled — Oxa Paint',
    session: { file: null, name: 'Untitled' },
    state: {
      color: { r: 0.227, g: 0.627, b: 1, a: 1 }, size: 24, hardness: 0.7, flow: 1, wandTolerance: 32,
      wandSampleMerged: true, fillTolerance: 32, fillMode: 'contiguous', brushStyle: 'smooth',
    },
    statusDoc: '1024 × 704 px · RGBA8',
    statusMsg: 'Drag to paint on the active layer',
    published: true,
    commandCount: 25,
    snapshotKeys: ['version', 'document', 'layers', 'active_layer', 'tool', 'color', 'options', 'selection',
      'clipboard', 'history', 'pending_line_points', 'zoom', 'cursor_size', 'tools', 'blend_modes', 'effects'],
  });
});

test('strokes painted with pointer events reach the layer, hold off undo while live, and undo', async () => {
  const BLUE = [58, 160, 255, 255];
  const WHITE = [255, 255, 255, 255];
  const CLEAR = [0, 0, 0, 0];
  const cases = [
    // tool, y of the stroke, what its centre line holds afterwards, history label
    ['brush', 100, BLUE, 'Brush stroke'],
    ['eraser', 300, CLEAR, 'Erase'],
  ];
  for (const [tool, y, painted, label] of cases) {
    const stroke = await editor.page(`${POINTER_PRELUDE}
      hooks.selectTool('${tool}');
      const layer = app.activeLayer();
      firePointer(overlay, 'pointerdown', 100, ${y});
      firePointer(overlay, 'pointermove', 200, ${y});
      firePointer(overlay, 'pointermove', 300, ${y + 50});
      const undoWhileLive = (await call('history', { action: 'undo' })).value.changed;
      firePointer(window, 'pointerup', 300, ${y + 50});
      const at = (x, yy) => pixelAt(layer, x, yy);
      return {
        undoWhileLive,
        pressEnded: !app.toolManager.pointerDown,
        start: at(100, ${y}), along: at(150, ${y}), bend: at(250, ${y + 25}), end: at(300, ${y + 50}),
        beside: at(150, ${y + 30}), far: at(700, 600),
        timeline: app.history.timeline(),
      };
    `);
    assert.equal(stroke.undoWhileLive, false, `${tool}: undo is refused while the stroke is live`);
    assert.equal(stroke.pressEnded, true);
    for (const where of ['start', 'along', 'bend', 'end']) assert.deepEqual(stroke[where], painted, `${tool} ${where}`);
    assert.deepEqual(stroke.beside, WHITE, `${tool}: 30 px beside the stroke is untouched`);
    assert.deepEqual(stroke.far, WHITE);
    assert.equal(stroke.timeline.entries.at(-1), label);
    assert.equal(stroke.timeline.cursor, stroke.timeline.entries.length - 1);
  }

  const undone = await editor.tool('history', { action: 'undo' });
  assert.equal(undone.changed, true);
  assert.equal(undone.state.last_edit, 'Brush stroke');
  const afterUndo = await editor.page(`${POINTER_PRELUDE}
    const layer = app.activeLayer();
    return [pixelAt(layer, 150, 300), pixelAt(layer, 150, 100)];`);
  assert.deepEqual(afterUndo, [WHITE, BLUE], 'undoing the erase brings the white back, the brush stroke stays');

  const all = await editor.tool('history', { action: 'jump', index: -1 });
  assert.deepEqual([all.changed, all.cursor, all.entries], [true, -1, ['Brush stroke', 'Erase']]);
  const clean = await editor.page(`
    const pixels = app.compositor.readPixels(app.activeLayer().target);
    return [pixels.every((v) => v === 255), app.history.dirty];`);
  assert.deepEqual(clean, [true, false], 'everything undone: the layer is white and the document clean');
});

test('the queue runs commands in order, past failures, and a nested call at once', async () => {
  const queued = await editor.page(`
    window.__order = [];
    const q = window.__oxapaint.call;
    window.__queued = Promise.all([
      q('run_js', { code: 'await new Promise((r) => setTimeout(r, 50)); window.__order.push("slow")' }),
      q('run_js', { code: 'throw new Error("deliberate")' }),
      q('nope'),
      q('run_js', { code: 'window.__order.push("after the failures"); return window.__order.length' }),
    ]);
    // Nothing of it has run: it all waits behind this command.
    return window.__order.length;
  `);
  assert.equal(queued, 0);
  const results = await editor.page(`
    const replies = await window.__queued;
    return { order: window.__order, replies: replies.map((r) => [r.ok, r.ok ? r.value : r.error]) };
  `);
  assert.deepEqual(results, {
    order: ['slow', 'after the failures'],
    replies: [
      [true, { result: null }],
      [false, 'deliberate'],
      [false, 'Unknown command "nope"'],
      [true, { result: 2 }],
    ],
  });

  const nested = await editor.tool('run_js', { code: `
    const inner = await call('run_js', { code: 'app.toast("inner notice"); return 40' });
    const state = await call('get_state');
    return [inner.ok, inner.value.result, inner.messages, state.value.document];
  ` });
  assert.deepEqual(nested.result, [true, 40, ['inner notice'], { width: 1024, height: 704 }]);
  assert.deepEqual(nested.messages, ['inner notice'], 'the inner notice also belongs to the outer command');
});
