import test from 'node:test';
import assert from 'node:assert/strict';
import {
  createStateReaders, describeSelection, effectParamName,
} from '../../web/src/automation/state-descriptions.js';

const BLEND_MODES = ['Normal', 'Multiply', 'Screen', 'Overlay', 'Darken', 'Lighten', 'Difference',
  'Additive', 'Color Burn', 'Color Dodge', 'Exclusion', 'Negation'];

function fakeApp() {
  const layers = [
    { name: 'Background', visible: true, opacity: 1, blendMode: 0 },
    { name: 'Ink', visible: false, opacity: 0.5, blendMode: 8 },
    { name: 'Odd', visible: true, opacity: 1, blendMode: 12 },
  ];
  const app = {
    layers,
    activeIndex: 1,
    activeLayer: () => app.layers[app.activeIndex] ?? null,
    compositor: { width: 640, height: 480 },
    history: { timeline: () => ({ entries: ['Brush stroke', 'Fill', 'Erase'], cursor: 1 }) },
    selection: null,
    clipboard: null,
    zoom: 0.75,
    state: {
      color: { r: 1, g: 0.5, b: 0, a: 0.25 }, size: 24, hardness: 0.705, flow: 0.333,
      wandTolerance: 32, wandSampleMerged: true, fillTolerance: 10, fillMode: 'global', brushStyle: 'chalk',
    },
    color: () => app.state.color,
    toolManager: { tools: {} },
  };
  return app;
}

test('selections are described by their rectangle and shape', () => {
  const cases = [
    [null, null],
    [{ x: 1, y: 2, w: 3, h: 4, mask: null, source: 'rect' }, { x: 1, y: 2, width: 3, height: 4, shape: 'rect' }],
    [{ x: 0, y: 0, w: 5, h: 5, mask: new Uint8Array(25), source: 'lasso' }, { x: 0, y: 0, width: 5, height: 5, shape: 'lasso' }],
    [{ x: 0, y: 0, w: 1, h: 1, mask: new Uint8Array(1), source: 'wand' }, { x: 0, y: 0, width: 1, height: 1, shape: 'wand' }],
    [{ x: 0, y: 0, w: 1, h: 1, mask: new Uint8Array(1), source: null }, { x: 0, y: 0, width: 1, height: 1, shape: 'mask' }],
  ];
  for (const [selection, expected] of cases) assert.deepEqual(describeSelection(selection), expected);
});

test('effect parameter names drop the shader prefix', () => {
  assert.deepEqual(['uRadius', 'uHue', 'uValue', 'uCell'].map(effectParamName), ['radius', 'hue', 'value', 'cell']);
});

test('the summary names the active layer and the newest undo entry', () => {
  const app = fakeApp();
  const { stateSummary } = createStateReaders({ app, hooks: {}, blendModes: BLEND_MODES });
  const summary = stateSummary();
  assert.deepEqual(Object.keys(summary), ['document', 'active_layer', 'layer_count', 'selection', 'last_edit']);
  assert.deepEqual(summary, {
    document: { width: 640, height: 480 },
    active_layer: { index: 1, name: 'Ink' },
    layer_count: 3,
    selection: null,
    last_edit: 'Fill',
  });
  app.activeIndex = -1;
  app.history.timeline = () => ({ entries: ['Fill'], cursor: -1 });
  assert.equal(stateSummary().active_layer, null);
  assert.equal(stateSummary().last_edit, null);
});

test('the snapshot has every key in order and reports live values', () => {
  const app = fakeApp();
  app.clipboard = { x: 0, y: 0, w: 30, h: 20, straight: new Uint8Array(2400), mask: null };
  app.toolManager.tools.curve = { points: [{ x: 0, y: 0 }, { x: 1, y: 1 }] };
  const hooks = { currentTool: () => 'eraser', cursorScale: () => 3 };
  const snapshot = createStateReaders({ app, hooks, blendModes: BLEND_MODES }).stateSnapshot();
  assert.deepEqual(Object.keys(snapshot), [
    'version', 'document', 'layers', 'active_layer', 'tool', 'color', 'options', 'selection', 'clipboard',
    'history', 'pending_line_points', 'zoom', 'cursor_size', 'tools', 'blend_modes', 'effects',
  ]);
  assert.equal(snapshot.version, '1.0.12 (45)');
  assert.deepEqual(snapshot.layers, [
    { index: 0, name: 'Background', visible: true, opacity: 1, blend_mode: 'Normal', active: false },
    { index: 1, name: 'Ink', visible: false, opacity: 0.5, blend_mode: 'Color Burn', active: true },
    { index: 2, name: 'Odd', visible: true, opacity: 1, blend_mode: 'Normal', active: false },
  ]);
  assert.equal(snapshot.active_layer, 1);
  assert.equal(snapshot.tool, 'eraser');
  assert.deepEqual(snapshot.color, { hex: '#ff8000', alpha: 0.25 });
  assert.deepEqual(snapshot.options, {
    size: 24, hardness: 71, flow: 33, brush_style: 'chalk', fill_mode: 'global',
    fill_tolerance: 10, wand_tolerance: 32, wand_sample_merged: true,
  });
  assert.deepEqual(snapshot.clipboard, { width: 30, height: 20 });
  assert.deepEqual(snapshot.history, { entries: ['Brush stroke', 'Fill', 'Erase'], cursor: 1 });
  assert.equal(snapshot.pending_line_points, 2);
  assert.equal(snapshot.zoom, 0.75);
  assert.equal(snapshot.cursor_size, 'extra-large');
  assert.equal(snapshot.tools.length, 14);
  assert.deepEqual(snapshot.blend_modes, BLEND_MODES);
  assert.deepEqual(snapshot.effects.map((e) => [e.id, e.name, e.category]), [
    ['brightness-contrast', 'Brightness / Contrast', 'adjust'],
    ['hue-saturation', 'Hue / Saturation', 'adjust'],
    ['gaussian-blur', 'Gaussian Blur', 'effect'],
    ['pixelate', 'Pixelate', 'effect'],
    ['invert', 'Invert colours', 'adjust'],
    ['grayscale', 'Black and white', 'adjust'],
    ['sepia', 'Sepia', 'adjust'],
  ]);
  assert.deepEqual(snapshot.effects[2].params, [
    { name: 'radius', label: 'Radius (px)', min: 0, max: 64, step: 0.5, default: 8 },
  ]);
  assert.deepEqual(snapshot.effects[1].params.map((p) => p.name), ['hue', 'saturation', 'value']);
  // A JSON round trip keeps it whole: nothing in it needs the safe conversion.
  assert.deepEqual(JSON.parse(JSON.stringify(snapshot)), snapshot);
});

test('the line tool counts first, the curve tool when the line has none', () => {
  const app = fakeApp();
  const readers = createStateReaders({ app, hooks: { currentTool: () => 'line' }, blendModes: BLEND_MODES });
  assert.equal(readers.stateSnapshot().pending_line_points, 0);
  app.toolManager.tools.line = { points: [{ x: 1, y: 1 }] };
  app.toolManager.tools.curve = { points: [{ x: 1, y: 1 }, { x: 2, y: 2 }, { x: 3, y: 3 }] };
  assert.equal(readers.stateSnapshot().pending_line_points, 1);
  // Without a cursor-size hook the cursor is the normal one.
  assert.equal(readers.stateSnapshot().cursor_size, 'normal');
});
