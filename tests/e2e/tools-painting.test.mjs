// The drawing tools in the running editor, driven with pointer events on the
// overlay: each edit is read back from the layer, makes one history entry
// with its label, and undo brings back the exact pixels of before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { POINTER_PRELUDE, useEditor } from './editor-program.mjs';

const editor = useEditor();

const PRELUDE = `${POINTER_PRELUDE}
function click(x, y) {
  firePointer(overlay, 'pointerdown', x, y);
  firePointer(window, 'pointerup', x, y);
}
function drag(points) {
  firePointer(overlay, 'pointerdown', points[0][0], points[0][1]);
  for (const [x, y] of points.slice(1)) firePointer(overlay, 'pointermove', x, y);
  const [x, y] = points.at(-1);
  firePointer(window, 'pointerup', x, y);
}
const layerBytes = (layer = app.activeLayer()) => app.compositor.readPixels(layer.target);
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) n++;
  }
  return n;
}
async function undo() {
  return (await call('history', { action: 'undo' })).value.changed;
}
`;

const RED = [255, 0, 0, 255];
const NEAR_RED = [250, 0, 0, 255];
const BLUE = [0, 0, 255, 255];
const GREEN = [0, 255, 0, 255];
const WHITE = [255, 255, 255, 255];

// tool, colour, gesture (page code), label, [x, y, expected pixel] checks.
const PAINTING = [
  ['line', RED, 'drag([[100, 100], [200, 100], [300, 100]])', 'Line',
    [[100, 100, RED], [200, 100, RED], [300, 100, RED], [200, 110, WHITE], [320, 100, WHITE]]],
  ['curve', RED, 'click(100, 300); click(200, 350); click(300, 300); click(302, 300)', 'Curve',
    [[100, 300, RED], [200, 350, RED], [300, 300, RED], [200, 320, WHITE], [150, 325, WHITE]]],
  // Wider than tall, so a swapped width and height shows.
  ['rect', RED, 'drag([[400, 100], [450, 130], [500, 140]])', 'Rectangle',
    [[401, 101, RED], [450, 120, RED], [498, 138, RED], [450, 145, WHITE], [505, 120, WHITE], [450, 95, WHITE]]],
  ['ellipse', RED, 'drag([[600, 100], [800, 140]])', 'Ellipse',
    [[700, 120, RED], [605, 120, RED], [795, 120, RED], [700, 137, RED], [700, 145, WHITE], [610, 104, WHITE],
      [790, 136, WHITE]]],
  // Two pairs of touching blocks that differ by 5 in red: tolerance 0
  // fills one block of a pair, tolerance 32 both.
  ['rect', NEAR_RED, 'drag([[400, 200], [450, 240]])', 'Rectangle', [[420, 220, NEAR_RED]]],
  ['rect', RED, 'drag([[450, 200], [500, 240]])', 'Rectangle', [[470, 220, RED]]],
  ['rect', NEAR_RED, 'drag([[400, 260], [450, 300]])', 'Rectangle', [[420, 280, NEAR_RED]]],
  ['rect', RED, 'drag([[450, 260], [500, 300]])', 'Rectangle', [[470, 280, RED]]],
  ['fill', BLUE, 'app.state.fillTolerance = 0; click(420, 220)', 'Fill',
    [[420, 220, BLUE], [470, 220, RED], [420, 280, NEAR_RED], [450, 120, RED]]],
  ['fill', GREEN, 'app.state.fillTolerance = 32; click(420, 280)', 'Fill',
    [[420, 280, GREEN], [470, 280, GREEN], [470, 220, RED], [450, 120, RED], [300, 500, WHITE]]],
  ['fill', BLUE, 'app.state.fillMode = "global"; click(450, 120)', 'Fill (global)',
    [[450, 120, BLUE], [700, 120, BLUE], [200, 100, BLUE], [470, 280, GREEN], [300, 500, WHITE]]],
];

test('line, curve, rect, ellipse and fill paint the layer, one entry each, and undo restores it', async () => {
  const results = await editor.page(`${PRELUDE}
    const cases = ${JSON.stringify(PAINTING)};
    app.state.size = 6;
    app.state.hardness = 1;
    app.state.flow = 1;
    app.state.fillMode = 'contiguous';
    const out = [];
    const gestures = [${PAINTING.map(([, , gesture]) => `() => { ${gesture}; }`).join(',')}];
    for (let i = 0; i < cases.length; i++) {
      const [tool, [r, g, b, a]] = cases[i];
      hooks.selectTool(tool);
      app.setColor({ r: r / 255, g: g / 255, b: b / 255, a: a / 255 });
      const before = layerBytes();
      const entries = app.history.timeline().entries.length;
      gestures[i]();
      // The fill lands once the GPU and the core have answered.
      await app.toolManager.settled();
      const after = layerBytes();
      const timeline = app.history.timeline();
      const seen = cases[i][4].map(([x, y]) => pixelAt(app.activeLayer(), x, y));
      // Undo, compare, redo: the next case builds on this one.
      const undone = await undo();
      const restored = differing(before, layerBytes());
      await call('history', { action: 'redo' });
      out.push({
        added: timeline.entries.length - entries, label: timeline.entries.at(-1), seen, undone, restored,
        redone: differing(after, layerBytes()),
      });
    }
    app.state.fillMode = 'contiguous';
    return out;
  `);
  PAINTING.forEach(([tool, , , label, checks], i) => {
    const got = results[i];
    const name = `${i}: ${tool}`;
    assert.equal(got.added, 1, `${name} makes one entry`);
    assert.equal(got.label, label, name);
    checks.forEach(([x, y, pixel], j) => assert.deepEqual(got.seen[j], pixel, `${name} at (${x}, ${y})`));
    assert.equal(got.undone, true, name);
    assert.equal(got.restored, 0, `${name}: undo restores every pixel`);
    assert.equal(got.redone, 0, `${name}: redo gives back the edit`);
  });
});

test('the eyedropper takes an opaque colour and ignores a transparent pixel', async () => {
  const picked = await editor.page(`${PRELUDE}
    const layer = app.activeLayer();
    app.compositor.clearTarget(layer.target, 0, 0, 0, 0);
    app.setColor({ r: 0, g: 0, b: 1, a: 1 });
    hooks.selectTool('rect');
    drag([[10, 10], [40, 40]]);
    hooks.selectTool('eyedropper');
    app.setColor({ r: 1, g: 1, b: 1, a: 1 });
    const entries = app.history.timeline().entries.length;
    click(20, 20);
    const opaque = { ...app.color() };
    click(200, 200);
    const transparent = { ...app.color() };
    return { opaque, transparent, added: app.history.timeline().entries.length - entries };
  `);
  assert.deepEqual(picked, {
    opaque: { r: 0, g: 0, b: 1, a: 1 },
    transparent: { r: 0, g: 0, b: 1, a: 1 },
    added: 0,
  });
});

test('move shifts a layer by a fractional offset and lifts a selection bit-exactly', async () => {
  const moved = await editor.page(`${PRELUDE}
    const layer = app.activeLayer();
    const { width, height } = app.compositor;
    // Semi-transparent, uneven pixels in a 16 × 16 block at (100, 100).
    const bytes = new Uint8Array(width * height * 4);
    const block = [];
    for (let y = 100; y < 116; y++) {
      for (let x = 100; x < 116; x++) {
        const a = 1 + ((x * 37 + y * 11) % 254);
        const i = ((height - 1 - y) * width + x) * 4;
        bytes.set([(x * 7) % (a + 1), (y * 13) % (a + 1), ((x + y) * 5) % (a + 1), a], i);
      }
    }
    app.compositor.writePixels(layer.target, bytes);
    const straightBlock = Array.from(app.compositor.readRegionStraight(layer.target, 100, 100, 16, 16));
    const beforeAll = layerBytes();

    // At 100 % a whole client pixel is a whole document pixel.
    app.setZoom(1);
    app.setSelection({ x: 100, y: 100, w: 16, h: 16, mask: null, source: 'rect' });
    const selection = { x: app.selection.x, y: app.selection.y, w: app.selection.w, h: app.selection.h };
    hooks.selectTool('move');
    drag([[105, 105], [120, 110], [135, 125]]);
    const atTarget = Array.from(app.compositor.readRegionStraight(layer.target, 130, 120, 16, 16));
    const leftBehind = Array.from(app.compositor.readRegionStraight(layer.target, 100, 100, 16, 16)).some((v) => v !== 0);
    const movedSelection = [app.selection.x, app.selection.y];
    const selectionLabel = app.history.timeline().entries.at(-1);
    await undo();
    const selectionUndo = differing(beforeAll, layerBytes());

    // The whole layer, no selection, 10.5 pixels to the right.
    app.setSelection(null);
    const alpha = (x, y) => app.compositor.readRegionStraight(layer.target, x, y, 1, 1)[3];
    const oldEdge = alpha(100, 108);
    const oldNext = alpha(101, 108);
    const tool = app.toolManager.tools.move;
    const rect = { width, height };
    tool.onDown({ x: 0, y: 0 }, { clientX: 0, clientY: 0 }, rect);
    tool.onMove({ x: 10.5, y: 0 }, { clientX: 10.5, clientY: 0 }, true);
    tool.onUp({ x: 10.5, y: 0 }, { clientX: 10.5, clientY: 0 });
    const layerMove = {
      label: app.history.timeline().entries.at(-1),
      // Column 110 is half of column 99 (clear) and half of column 100.
      edge: alpha(110, 108), expectedEdge: oldEdge / 2, shifted: alpha(111, 108), expectedShifted: (oldEdge + oldNext) / 2,
    };
    const layerAfter = layerBytes();
    await undo();
    return {
      selection, equal: JSON.stringify(atTarget) === JSON.stringify(straightBlock), leftBehind, movedSelection,
      selectionLabel, selectionUndo, layerMove, layerUndo: differing(beforeAll, layerBytes()),
      layerChanged: differing(beforeAll, layerAfter) > 0,
    };
  `);
  assert.deepEqual(moved.selection, { x: 100, y: 100, w: 16, h: 16 });
  assert.equal(moved.equal, true, 'the dropped pixels equal the lifted ones, byte for byte');
  assert.equal(moved.leftBehind, false, 'the lifted place is clear');
  assert.deepEqual(moved.movedSelection, [130, 120], 'the selection follows the pixels');
  assert.equal(moved.selectionLabel, 'Move selection');
  assert.equal(moved.selectionUndo, 0);
  assert.equal(moved.layerMove.label, 'Move layer');
  assert.equal(moved.layerChanged, true);
  assert.ok(Math.abs(moved.layerMove.edge - moved.layerMove.expectedEdge) <= 2,
    `the edge column is half covered: ${JSON.stringify(moved.layerMove)}`);
  assert.ok(Math.abs(moved.layerMove.shifted - moved.layerMove.expectedShifted) <= 2, 'the next column blends two old ones');
  assert.equal(moved.layerUndo, 0);
});

test('pan scrolls the stage with the pointer and records nothing', async () => {
  const panned = await editor.page(`${PRELUDE}
    app.setZoom(4);
    const stage = app.stage;
    stage.scrollLeft = 400;
    stage.scrollTop = 400;
    const start = [stage.scrollLeft, stage.scrollTop];
    const entries = app.history.timeline().entries.length;
    hooks.selectTool('pan');
    const rect = canvasRect();
    const at = (x, y) => ({ pointerId: 1, button: 0, buttons: 1, bubbles: true, clientX: x, clientY: y });
    overlay.dispatchEvent(new PointerEvent('pointerdown', at(300, 300)));
    overlay.dispatchEvent(new PointerEvent('pointermove', at(260, 270)));
    window.dispatchEvent(new PointerEvent('pointerup', at(260, 270)));
    const end = [stage.scrollLeft, stage.scrollTop];
    app.setZoom(1);
    return { start, end, added: app.history.timeline().entries.length - entries };
  `);
  assert.deepEqual(panned.end, [panned.start[0] + 40, panned.start[1] + 30], JSON.stringify(panned));
  assert.equal(panned.added, 0);
});

test('every painting tool inside a rect, lasso or wand selection leaves the outside bit-identical', async () => {
  const results = await editor.page(`${PRELUDE}
    const layer = app.activeLayer();
    const { width, height } = app.compositor;
    app.state.size = 40;
    app.state.fillTolerance = 32;
    app.state.fillMode = 'contiguous';
    app.state.wandTolerance = 0;
    app.state.wandSampleMerged = false;
    const selections = {
      rect: () => { hooks.selectTool('select'); drag([[200, 200], [400, 350]]); },
      lasso: () => { hooks.selectTool('lasso'); drag([[300, 150], [450, 300], [380, 420], [220, 380], [200, 250]]); },
      // A wand click on the white disc drawn below; its selection comes
      // once the click's work is done.
      wand: async () => { hooks.selectTool('wand'); click(300, 300); await app.toolManager.tools.wand.settled(); },
    };
    const gestures = {
      brush: () => drag([[100, 300], [300, 290], [600, 310]]),
      line: () => drag([[100, 280], [600, 320]]),
      rect: () => drag([[150, 150], [500, 450]]),
      ellipse: () => drag([[150, 150], [500, 450]]),
      fill: () => click(300, 300),
      eraser: () => drag([[100, 320], [600, 300]]),
    };
    const out = [];
    for (const [kind, makeSelection] of Object.entries(selections)) {
      // A red layer with a white disc in the middle: the wand has a region.
      app.setSelection(null);
      app.compositor.clearTarget(layer.target, 1, 0, 0, 1);
      app.setColor({ r: 1, g: 1, b: 1, a: 1 });
      hooks.selectTool('ellipse');
      drag([[180, 160], [440, 420]]);
      await makeSelection();
      const sel = app.selection;
      const inside = (x, y) => {
        const sx = x - sel.x;
        const sy = y - sel.y;
        if (sx < 0 || sy < 0 || sx >= sel.w || sy >= sel.h) return false;
        return !sel.mask || sel.mask[sy * sel.w + sx] !== 0;
      };
      for (const [tool, gesture] of Object.entries(gestures)) {
        app.setColor({ r: 0, g: 0.5, b: 0, a: 1 });
        hooks.selectTool(tool);
        const before = layerBytes();
        gesture();
        await app.toolManager.settled();
        const after = layerBytes();
        let outsideChanged = 0;
        let insideChanged = 0;
        for (let row = 0; row < height; row++) {
          const y = height - 1 - row;
          for (let x = 0; x < width; x++) {
            const i = (row * width + x) * 4;
            const same = before[i] === after[i] && before[i + 1] === after[i + 1] && before[i + 2] === after[i + 2]
              && before[i + 3] === after[i + 3];
            if (same) continue;
            if (inside(x, y)) insideChanged++;
            else outsideChanged++;
          }
        }
        await undo();
        app.setSelection(sel);
        out.push({ kind, tool, source: sel.source, outsideChanged, insideChanged, restored: differing(before, layerBytes()) });
      }
    }
    app.setSelection(null);
    return out;
  `);
  assert.equal(results.length, 18, JSON.stringify(results));
  for (const r of results) {
    const name = `${r.tool} in a ${r.kind} selection`;
    assert.equal(r.source, r.kind, name);
    assert.equal(r.outsideChanged, 0, `${name} stays inside`);
    assert.ok(r.insideChanged > 0, `${name} paints inside`);
    assert.equal(r.restored, 0, `${name}: undo restores`);
  }
});

test('Escape, a tool switch or a tool letter in mid-drag puts lifted pixels back', async () => {
  const results = await editor.page(`${PRELUDE}
    const layer = app.activeLayer();
    app.setZoom(1);
    const key = (k) => window.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
    const interruptions = {
      escape: () => key('Escape'),
      'tool switch': () => hooks.selectTool('brush'),
      'tool letter': () => key('b'),
    };
    const out = [];
    for (const [name, interrupt] of Object.entries(interruptions)) {
      app.compositor.clearTarget(layer.target, 0.2, 0.1, 0.05, 0.5);
      app.setSelection({ x: 50, y: 50, w: 40, h: 30, mask: null, source: 'rect' });
      hooks.selectTool('move');
      const before = layerBytes();
      firePointer(overlay, 'pointerdown', 60, 60);
      firePointer(overlay, 'pointermove', 90, 80);
      firePointer(overlay, 'pointermove', 120, 100);
      const lifted = differing(before, layerBytes()) > 0;
      interrupt();
      firePointer(overlay, 'pointermove', 150, 120);
      firePointer(window, 'pointerup', 150, 120);
      out.push({ name, lifted, changed: differing(before, layerBytes()), dragOffset: app.selectionDragOffset ?? null });
    }
    app.setSelection(null);
    return out;
  `);
  for (const r of results) {
    assert.equal(r.lifted, true, `${r.name}: the press lifted the pixels out of the layer`);
    assert.equal(r.changed, 0, `${r.name}: every pixel is back`);
    assert.equal(r.dragOffset, null, r.name);
  }
});
