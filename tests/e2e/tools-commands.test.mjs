// The painting, picking and selection commands through the real MCP client,
// their pixels read back with get_pixel and their errors as the caller sees them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor } from './editor-program.mjs';

const editor = useEditor();

// get_pixel's colour without the summary that comes with every reply.
async function pixel(x, y) {
  const { hex, alpha } = await editor.tool('get_pixel', { x, y });
  return { hex, alpha };
}

const TOOLS = 'brush, chalk, eraser, line, curve, rect, ellipse, fill, eyedropper, move, pan, select, lasso, wand';

test('the commands paint, pick and select; each edit is one entry with its label', async () => {
  const lastEdit = async () => (await editor.tool('get_state')).history;
  // command, arguments, what its reply holds, the pixels afterwards, the label of a new entry.
  const steps = [
    ['set_color', { color: '#00ff00', alpha: 0.5 }, { color: { hex: '#00ff00', alpha: 0.5 } }],
    ['set_options', { hardness: 50, flow: 80, fill_mode: 'global', fill_tolerance: 10 }, null],
    ['select_tool', { tool: 'lasso' }, { tool: 'lasso' }],
    ['draw_stroke', { points: [[10, 10]], color: '#ff0000', alpha: 1, size: 40, hardness: 100, flow: 100 }, {},
      [[10, 10, '#ff0000', 1], [10, 35, '#ffffff', 1]], 'Brush stroke'],
    ['draw_line', { points: [[100, 100], [300, 100]], size: 4 }, {},
      [[200, 100, '#ff0000', 1], [200, 110, '#ffffff', 1]], 'Line'],
    ['draw_line', { points: [[100, 200], [200, 250], [300, 200]], curved: true }, {},
      [[200, 250, '#ff0000', 1]], 'Curve'],
    ['draw_shape', { shape: 'rect', x: 400, y: 100, width: 100, height: 40, color: '#0000ff' }, {},
      [[450, 120, '#0000ff', 1], [450, 145, '#ffffff', 1], [505, 120, '#ffffff', 1]], 'Rectangle'],
    ['draw_shape', { shape: 'ellipse', x: 600, y: 100, width: 200, height: 40 }, {},
      [[700, 120, '#0000ff', 1], [605, 104, '#ffffff', 1]], 'Ellipse'],
    ['fill', { x: 700, y: 120, color: '#ffff00', fill_mode: 'contiguous', fill_tolerance: 0 }, {},
      [[700, 120, '#ffff00', 1], [450, 120, '#0000ff', 1]], 'Fill'],
    ['fill', { x: 450, y: 120, fill_mode: 'global' }, {},
      [[450, 120, '#ffff00', 1], [200, 100, '#ff0000', 1]], 'Fill (global)'],
    ['pick_color', { x: 200, y: 100 }, {
      sampled: { hex: '#ff0000', alpha: 1 }, picked: true, color: { hex: '#ff0000', alpha: 1 },
    }],
    ['select', { mode: 'rect', x: -50, y: -50, width: 5000, height: 5000 },
      { selection: { x: 0, y: 0, width: 1024, height: 704, shape: 'rect' } }],
    ['select', { mode: 'ellipse', x: 100, y: 300, width: 100, height: 50 },
      { selection: { x: 100, y: 300, width: 100, height: 50, shape: 'lasso' } }],
    // A lasso or rectangle selection would limit the wand.
    ['select', { mode: 'none' }, { selection: null }],
    ['select', { mode: 'wand', x: 450, y: 120, tolerance: 0, sample_merged: false },
      { selection: { x: 400, y: 100, width: 100, height: 40, shape: 'wand' } }],
    ['move', { dx: 0, dy: 300 }, {}, [[450, 420, '#ffff00', 1], [450, 120, '#000000', 0]], 'Move selection'],
    ['select', { mode: 'none' }, { selection: null }],
    ['tool_gesture', { tool: 'rect', points: [[10, 600], [40, 610]], shift: true }, {},
      [[35, 625, '#ff0000', 1], [35, 645, '#ffffff', 1]], 'Rectangle'],
  ];
  for (const [command, args, reply, pixels = [], label] of steps) {
    const before = await lastEdit();
    const got = await editor.tool(command, args);
    assert.equal(got.error, undefined, `${command} ${JSON.stringify(args)}: ${got.error}`);
    if (reply) {
      const { state, messages, ...value } = got;
      assert.deepEqual(value, reply, command);
    }
    for (const [x, y, hex, alpha] of pixels) {
      assert.deepEqual(await pixel(x, y), { hex, alpha }, `${command}: (${x}, ${y})`);
    }
    const after = await lastEdit();
    assert.equal(after.entries.length - before.entries.length, label ? 1 : 0, `${command} adds ${label ? 'one entry' : 'none'}`);
    if (label) assert.equal(after.entries.at(-1), label, command);
  }
  const state = await editor.tool('get_state');
  assert.equal(state.tool, 'rect', 'the gesture leaves its tool selected');
  assert.deepEqual([state.options.size, state.options.hardness, state.options.flow, state.options.fill_mode],
    [4, 100, 100, 'global'], 'paint arguments stay set');
  assert.equal(state.options.wand_tolerance, 0);
  assert.equal(state.options.wand_sample_merged, false);
});

test('a move without a selection shifts the layer by a fractional offset', async () => {
  await editor.tool('new_document', { width: 64, height: 32, background: 'transparent' });
  await editor.tool('draw_shape', { shape: 'rect', x: 10, y: 10, width: 10, height: 10, color: '#000000', alpha: 1 });
  await editor.tool('move', { dx: 2.5, dy: 0 });
  const alphas = [];
  for (const x of [11, 12, 13, 21, 22, 23]) alphas.push((await pixel(x, 15)).alpha);
  // Column 12 is half covered by the old column 10; 13..21 are whole; 22 half.
  assert.deepEqual(alphas.map((a) => Math.round(a * 10) / 10), [0, 0.5, 1, 1, 0.5, 0]);
  assert.equal((await editor.tool('get_state')).history.entries.at(-1), 'Move layer');
});

test('pick_color on a clear pixel keeps the colour', async () => {
  await editor.tool('new_document', { width: 32, height: 32, background: 'transparent' });
  await editor.tool('set_color', { color: '#123456' });
  const got = await editor.tool('pick_color', { x: 5, y: 5 });
  const { state, messages, ...value } = got;
  assert.deepEqual(value, { sampled: { hex: '#000000', alpha: 0 }, picked: false, color: { hex: '#123456', alpha: 1 } });
});

test('draw_line drops the points the user had placed and makes one entry', async () => {
  await editor.tool('new_document', { width: 200, height: 100, background: 'white' });
  const pending = await editor.page(`
    hooks.selectTool('line');
    app.toolManager.tools.line.points = [{ x: 5, y: 90 }, { x: 195, y: 90 }];
    return (await call('get_state')).value.pending_line_points;
  `);
  assert.equal(pending, 2, 'the snapshot reports the placed points');
  await editor.tool('draw_line', { points: [[10, 10], [190, 10]], color: '#ff0000', size: 4 });
  const state = await editor.tool('get_state');
  assert.deepEqual(state.history.entries, ['Line']);
  assert.equal(state.pending_line_points, 0);
  assert.deepEqual(await pixel(100, 90), { hex: '#ffffff', alpha: 1 }, 'the placed points are not drawn');
  assert.deepEqual(await pixel(100, 10), { hex: '#ff0000', alpha: 1 });
});

test('the commands refuse bad arguments with their texts', async () => {
  await editor.tool('new_document', { width: 1024, height: 704 });
  const cases = [
    ['draw_stroke', { points: [] }, 'points needs at least 1 point(s)'],
    ['draw_stroke', { points: [[1, 2], [3, 'x']] }, 'points[1].y must be a number'],
    ['draw_stroke', { tool: 'fill', points: [[1, 1]] }, 'tool must be one of: brush, chalk, eraser'],
    ['draw_line', { points: [[1, 1]] }, 'points needs at least 2 point(s)'],
    ['draw_shape', { shape: 'rect', x: 0, y: 0, width: 0.5, height: 10 }, 'width must be between 1 and Infinity (got 0.5)'],
    ['draw_shape', { shape: 'star', x: 0, y: 0, width: 5, height: 5 }, 'shape must be one of: rect, ellipse'],
    ['fill', { x: 1024, y: 0 }, 'x must be between 0 and 1023 (got 1024)'],
    ['get_pixel', { x: 0, y: 704 }, 'y must be between 0 and 703 (got 704)'],
    ['select_tool', { tool: 'smudge' }, `Unknown tool "smudge". Tools: ${TOOLS}`],
    ['tool_gesture', { tool: 'smudge', points: [[1, 1]] }, `Unknown tool "smudge". Tools: ${TOOLS}`],
    ['select', { mode: 'rect', x: 2000, y: 2000, width: 10, height: 10 }, 'The selection came out empty'],
    ['select', { mode: 'lasso', points: [[1, 1], [2, 2]] }, 'points needs at least 3 point(s)'],
    // The wand's arguments are named as the caller gave them.
    ['select', { mode: 'wand', tolerance: 200, x: 1, y: 1 }, 'tolerance must be between 0 and 128 (got 200)'],
    ['select', { mode: 'wand', tolerance: 'some', x: 1, y: 1 }, 'tolerance must be a number'],
    ['select', { mode: 'wand', tolerance: 10, x: 1, y: -1 }, 'y must be between 0 and 703 (got -1)'],
    ['set_options', { size: 251 }, 'size must be between 1 and 250 (got 251)'],
    ['set_options', { brush_style: 'oil' }, 'brush_style must be one of: smooth, chalk'],
    ['set_color', { alpha: 2 }, 'alpha must be between 0 and 1 (got 2)'],
    ['move', { dx: 'far', dy: 0 }, 'dx must be a number'],
  ];
  for (const [command, args, error] of cases) {
    assert.deepEqual(await editor.tool(command, args), { error }, `${command} ${JSON.stringify(args)}`);
  }
  assert.equal((await editor.tool('get_state')).history.entries.length, 0, 'no refused command left an entry');
});
