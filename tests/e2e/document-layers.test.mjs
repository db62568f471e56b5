// Layer operations in the running editor: the layers panel's buttons and
// controls, merge down with its undo and redo, and the layer and
// new_document commands as an MCP client sees them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor } from './editor-program.mjs';

const editor = useEditor();

// Page helpers: the panel's controls, a layer's straight pixel and a
// snapshot of everything the table compares.
const PRELUDE = `
const panel = (selector) => document.querySelector(selector);
const click = (action) => panel('#layer-buttons [data-layer-action="' + action + '"]').click();
const rowOf = (name) => [...document.querySelectorAll('#layer-list .layer-row')].find((r) => r.querySelector('.name').textContent === name);
const setOpacity = (value) => { const s = panel('#layer-opacity'); s.value = String(value); s.dispatchEvent(new Event('input', { bubbles: true })); };
const setBlend = (index) => { const s = panel('#layer-blend'); s.value = String(index); s.dispatchEvent(new Event('change', { bubbles: true })); };
const px = (layer, x, y) => Array.from(app.compositor.readRegionStraight(layer.target, x, y, 1, 1));
const paint = (layer, label, x, y, w, h, color) => {
  app.history.push(layer, label);
  app.brushEngine.fillRect(layer, x, y, w, h, color);
};
const snap = (step) => ({
  step,
  layers: app.layers.map((l) => l.name),
  active: app.activeIndex,
  rows: [...document.querySelectorAll('#layer-list .layer-row')].map((r) =>
    (r.classList.contains('active') ? '*' : '') + (r.querySelector('input').checked ? '' : '(hidden) ') +
    r.querySelector('.name').textContent + ' ' + r.querySelector('.meta').textContent),
  history: app.history.timeline(),
  pixels: app.layers.map((l) => [px(l, 0, 0), px(l, 3, 3)]),
});
const redoThen = (step) => {
  const redo = app.history.redo();
  return { ...snap(step), redo };
};
`;

const W = [255, 255, 255, 255];
const R = [255, 0, 0, 255];
const G = [0, 255, 0, 255];
const T = [0, 0, 0, 0];
// Green at half opacity in Multiply: over opaque red the product is black,
// so red is halved; over nothing the source shows at half alpha.
const MERGED = [[128, 0, 0, 255], [0, 255, 0, 128]];

function assertPixelsNear(actual, expected, what) {
  assert.equal(actual.length, expected.length, `${what}: layer count`);
  actual.flat(2).forEach((v, i) => {
    const e = expected.flat(2)[i];
    assert.ok(Math.abs(v - e) <= 1, `${what}: channel ${i} is ${v}, expected ${e} (${JSON.stringify(actual)})`);
  });
}

test('after start-up the first layer added from the panel is Layer 2, above and active', async () => {
  const reply = await editor.page(`${PRELUDE} click('add'); return snap('add');`);
  assert.deepEqual(reply.layers, ['Background', 'Layer 2']);
  assert.deepEqual(reply.rows, ['*Layer 2 100%', 'Background 100%']);
  assert.deepEqual(reply.history, { entries: [], cursor: -1 }, 'adding records no undo entry');
});

test('layer operations from the panel: list, active layer, pixels and history after each step', async () => {
  const steps = await editor.page(`${PRELUDE}
    app.newDocument(4, 4);
    const red = { r: 1, g: 0, b: 0, a: 1 };
    const green = { r: 0, g: 1, b: 0, a: 1 };
    const out = [snap('start')];
    click('add');
    app.updateLayer(app.activeLayer(), { name: 'A' });
    paint(app.activeLayer(), 'Paint A', 0, 0, 2, 2, red);
    app.layersPanel.render();
    out.push(snap('add'));
    click('dup');
    out.push(snap('dup'));
    paint(app.activeLayer(), 'Paint copy', 0, 0, 4, 4, green);
    setOpacity(0.5);
    setBlend(1);
    rowOf('A copy').querySelector('input').click();
    out.push(snap('set the copy'));
    click('down'); out.push(snap('down'));
    click('up'); out.push(snap('up'));
    click('merge'); out.push(snap('merge hidden upper'));
    panel('#history-undo').click(); out.push(snap('undo'));
    panel('#history-redo').click(); out.push(snap('redo'));
    app.history.undo();
    click('down');
    out.push(redoThen('redo after a reorder'));
    click('up');
    setOpacity(1);
    setBlend(0);
    out.push(redoThen('redo with other settings'));
    app.history.undo();
    rowOf('A').click();
    click('add');
    app.updateLayer(app.activeLayer(), { name: 'B' });
    app.layersPanel.render();
    out.push(redoThen('redo with a layer between'));
    click('delete');
    out.push(redoThen('redo once neighbours again'));
    rowOf('Background').click();
    click('delete'); out.push(snap('delete the bottom layer'));
    click('delete'); out.push(snap('delete the only layer'));
    click('merge'); click('up'); click('down'); out.push(snap('nothing to merge or move'));
    click('add'); app.updateLayer(app.activeLayer(), { name: 'C' });
    rowOf('A').click();
    click('delete'); out.push(snap('delete a layer the history refers to'));
    return out;
  `);
  const rows = (...r) => r;
  const expected = [
    ['start', ['Background'], 0, rows('*Background 100%'), [], -1, [[W, W]]],
    ['add', ['Background', 'A'], 1, rows('*A 100%', 'Background 100%'), ['Paint A'], 0, [[W, W], [R, T]]],
    ['dup', ['Background', 'A', 'A copy'], 2, rows('*A copy 100%', 'A 100%', 'Background 100%'),
      ['Paint A'], 0, [[W, W], [R, T], [R, T]]],
    ['set the copy', ['Background', 'A', 'A copy'], 2, rows('*(hidden) A copy 50% · Multiply', 'A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy'], 1, [[W, W], [R, T], [G, G]]],
    ['down', ['Background', 'A copy', 'A'], 1, rows('A 100%', '*(hidden) A copy 50% · Multiply', 'Background 100%'),
      ['Paint A', 'Paint copy'], 1, [[W, W], [G, G], [R, T]]],
    ['up', ['Background', 'A', 'A copy'], 2, rows('*(hidden) A copy 50% · Multiply', 'A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy'], 1, [[W, W], [R, T], [G, G]]],
    ['merge hidden upper', ['Background', 'A'], 1, rows('*A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy', 'Merge down'], 2, [[W, W], MERGED]],
    ['undo', ['Background', 'A', 'A copy'], 2, rows('*(hidden) A copy 50% · Multiply', 'A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy', 'Merge down'], 1, [[W, W], [R, T], [G, G]]],
    ['redo', ['Background', 'A'], 1, rows('*A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy', 'Merge down'], 2, [[W, W], MERGED]],
    ['redo after a reorder', ['Background', 'A copy', 'A'], 1, rows('A 100%', '*(hidden) A copy 50% · Multiply', 'Background 100%'),
      ['Paint A', 'Paint copy', 'Merge down'], 1, [[W, W], [G, G], [R, T]], false],
    ['redo with other settings', ['Background', 'A'], 1, rows('*A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy', 'Merge down'], 2, [[W, W], MERGED], true],
    ['redo with a layer between', ['Background', 'A', 'B', 'A copy'], 2, rows('(hidden) A copy 100%', '*B 100%', 'A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy', 'Merge down'], 1, [[W, W], [R, T], [T, T], [G, G]], false],
    ['redo once neighbours again', ['Background', 'A'], 1, rows('*A 100%', 'Background 100%'),
      ['Paint A', 'Paint copy', 'Merge down'], 2, [[W, W], MERGED], true],
    ['delete the bottom layer', ['A'], 0, rows('*A 100%'), ['Paint A', 'Paint copy', 'Merge down'], 2, [MERGED]],
    ['delete the only layer', ['A'], 0, rows('*A 100%'), ['Paint A', 'Paint copy', 'Merge down'], 2, [MERGED]],
    ['nothing to merge or move', ['A'], 0, rows('*A 100%'), ['Paint A', 'Paint copy', 'Merge down'], 2, [MERGED]],
    ['delete a layer the history refers to', ['C'], 0, rows('*C 100%'), ['Paint copy'], 0, [[T, T]]],
  ];
  assert.equal(steps.length, expected.length);
  steps.forEach((step, i) => {
    const [name, layers, active, rowTexts, entries, cursor, pixels, redo] = expected[i];
    assert.equal(step.step, name);
    assert.deepEqual(
      { layers: step.layers, active: step.active, rows: step.rows, history: step.history, redo: step.redo },
      { layers, active, rows: rowTexts, history: { entries, cursor }, redo },
      name,
    );
    assertPixelsNear(step.pixels, pixels, name);
  });
});

test('the blend select, the layer and automation agree on every blend mode index', async () => {
  await editor.tool('new_document', { width: 8, height: 8 });
  const { blend_modes: names } = await editor.tool('get_state');
  assert.equal(names.length, 12);
  for (const [index, name] of names.entries()) {
    const fromPanel = await editor.page(`
      const s = document.getElementById('layer-blend');
      s.value = '${index}';
      s.dispatchEvent(new Event('change', { bubbles: true }));
      return [app.activeLayer().blendMode, document.querySelector('#layer-list .active .meta').textContent];`);
    assert.deepEqual(fromPanel, [index, index === 0 ? '100%' : `100% · ${name}`], name);
    const { layers } = await editor.tool('get_state');
    assert.equal(layers[0].blend_mode, name);

    await editor.tool('layer', { action: 'update', blend_mode: 0 });
    const reply = await editor.tool('layer', { action: 'update', blend_mode: name.toLowerCase().replace(/ /g, '_') });
    assert.equal(reply.layers[0].blend_mode, name);
    const shown = await editor.page(`return [document.getElementById('layer-blend').value, document.getElementById('layer-blend').selectedOptions[0].textContent];`);
    assert.deepEqual(shown, [String(index), name]);
  }
});

test('the layer command: structural actions, properties and their failures', async () => {
  await editor.tool('new_document', { width: 16, height: 8, background: 'transparent' });
  const blendText = 'blend_mode must be one of: Normal, Multiply, Screen, Overlay, Darken, Lighten, Difference, Additive, Color Burn, Color Dodge, Exclusion, Negation';
  const steps = [
    [{ action: 'delete' }, { error: 'Cannot delete the only layer' }],
    [{ action: 'merge_down' }, { error: 'The bottom layer has nothing to merge into' }],
    [{ action: 'move_up' }, { error: 'The layer is already at the top' }],
    [{ action: 'move_down' }, { error: 'The layer is already at the bottom' }],
    [{ action: 'select' }, { error: 'select needs an index' }],
    [{ action: 'select', index: 1 }, { error: 'index must be between 0 and 0 (got 1)' }],
    [{ action: 'rename' }, { error: 'action must be one of: add, duplicate, delete, merge_down, move_up, move_down, select, update, clear' }],
    [{ action: 'add', name: 'Ink' }, { names: ['Background', 'Ink'], active: 1 }],
    [{ action: 'update', blend_mode: 'color_burn' }, { names: ['Background', 'Ink'], active: 1, mode: 'Color Burn' }],
    [{ action: 'update', blend_mode: 'Color-Dodge', opacity: '0.25', visible: 0 }, { names: ['Background', 'Ink'], active: 1, mode: 'Color Dodge', opacity: 0.25, visible: false }],
    [{ action: 'update', blend_mode: 12 }, { error: blendText }],
    [{ action: 'add', opacity: 2 }, { error: 'opacity must be between 0 and 1 (got 2)' }],
    [{ action: 'select', index: 2, name: 'Wash' }, { names: ['Background', 'Ink', 'Wash'], active: 2, opacity: 1 }],
    [{ action: 'duplicate' }, { names: ['Background', 'Ink', 'Wash', 'Wash copy'], active: 3 }],
    [{ action: 'move_down', index: 3 }, { names: ['Background', 'Ink', 'Wash copy', 'Wash'], active: 2 }],
    [{ action: 'merge_down', index: 1 }, { names: ['Background', 'Wash copy', 'Wash'], active: 0 }],
    [{ action: 'delete', index: 0 }, { names: ['Wash copy', 'Wash'], active: 0 }],
    [{ action: 'move_up' }, { names: ['Wash', 'Wash copy'], active: 1 }],
  ];
  for (const [args, expected] of steps) {
    const reply = await editor.tool('layer', args);
    if (expected.error) {
      assert.equal(reply.error, expected.error, JSON.stringify(args));
      continue;
    }
    assert.equal(reply.error, undefined, JSON.stringify(args));
    const active = reply.layers.find((l) => l.active);
    assert.deepEqual(reply.layers.map((l) => l.name), expected.names, JSON.stringify(args));
    assert.equal(active.index, expected.active, JSON.stringify(args));
    if (expected.mode) assert.equal(active.blend_mode, expected.mode);
    if (expected.opacity !== undefined) assert.equal(active.opacity, expected.opacity);
    if (expected.visible !== undefined) assert.equal(active.visible, expected.visible);
  }
  // "add" with opacity 2 added its layer before the property check failed:
  // that layer is "Layer N", above "Ink", and was named "Wash" by select.
  const { history } = await editor.tool('get_state');
  assert.deepEqual(history.entries, [], 'layer list changes record no undo entry except merges, which went with the deleted layer');
});

test('layer clear empties the selection or the whole active layer with one undo entry', async () => {
  await editor.tool('new_document', { width: 6, height: 4 });
  const cleared = await editor.page(`
    const alphaRow = () => Array.from(app.compositor.readRegionStraight(app.activeLayer().target, 0, 1, 6, 1)).filter((_, i) => i % 4 === 3);
    const mask = Uint8Array.from([1, 0, 1, 0, 0, 0, 0, 0]);
    const selection = { x: 1, y: 1, w: 4, h: 2, mask, source: 'lasso', outline: [] };
    if (app.setSelection) app.setSelection(selection); else app.selection = selection;
    const first = await call('layer', { action: 'clear' });
    const inside = alphaRow();
    if (app.setSelection) app.setSelection(null); else app.selection = null;
    const second = await call('layer', { action: 'clear' });
    return { inside, whole: alphaRow(), last: second.summary.last_edit, entries: app.history.timeline().entries, ok: [first.ok, second.ok] };
  `);
  assert.deepEqual(cleared, {
    inside: [255, 0, 255, 0, 255, 255],
    whole: [0, 0, 0, 0, 0, 0],
    last: 'Clear layer',
    entries: ['Clear selection', 'Clear layer'],
    ok: [true, true],
  });
});

test('new_document checks its size and background and replaces the document', async () => {
  const cases = [
    [{ width: 0, height: 10 }, { error: 'width must be between 1 and 8192 (got 0)' }],
    [{ width: 10, height: 8193 }, { error: 'height must be between 1 and 8192 (got 8193)' }],
    [{ width: 10, height: 10, background: 'black' }, { error: 'background must be one of: white, transparent' }],
    [{ width: '40', height: 30.4, background: 'transparent' }, { size: [40, 30], pixel: [0, 0, 0, 0] }],
    [{ width: 20, height: 10 }, { size: [20, 10], pixel: [255, 255, 255, 255] }],
  ];
  for (const [args, expected] of cases) {
    const reply = await editor.tool('new_document', args);
    if (expected.error) {
      assert.equal(reply.error, expected.error);
      continue;
    }
    const page = await editor.page(`return {
      size: [app.compositor.width, app.compositor.height],
      pixel: Array.from(app.compositor.readRegionStraight(app.layers[0].target, 3, 3, 1, 1)),
      names: app.layers.map((l) => l.name), clean: !app.history.dirty, entries: app.history.timeline().entries.length };`);
    assert.deepEqual(page, { size: expected.size, pixel: expected.pixel, names: ['Background'], clean: true, entries: 0 }, JSON.stringify(args));
  }
});
