// Whole-document operations in the running editor, on small asymmetric
// images whose every pixel differs: flips, quarter turns, resize, canvas
// size at each anchor and crop to a lasso mask, each undone and redone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useEditor } from './editor-program.mjs';

const editor = useEditor();

// The colour of source pixel (x, y) on layer l: opaque and unique.
const colourAt = (x, y, l = 0) => [20 + 30 * x, 30 + 40 * y, 200 - 60 * l, 255];
const T = [0, 0, 0, 0];

// Page helpers: a document of w × h whose layers hold colourAt, and each
// layer's straight pixels as rows of [r, g, b, a], top row first.
const PRELUDE = `
const colourAt = ${colourAt.toString()};
function makeDocument(w, h, layerCount) {
  app.newDocument(w, h, { background: 'none' });
  for (let l = 1; l < layerCount; l++) app.addLayer('L' + l);
  app.layers.forEach((layer, l) => {
    const bytes = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) bytes.set(colourAt(x, y, l), ((h - 1 - y) * w + x) * 4);
    app.compositor.writePixels(layer.target, bytes);
  });
  app.history.clear();
  app.requestRender();
}
function grids() {
  const { width, height } = app.compositor;
  return app.layers.map((layer) => {
    const bytes = app.compositor.readRegionStraight(layer.target, 0, 0, width, height);
    const rows = [];
    for (let y = 0; y < height; y++) {
      const row = [];
      for (let x = 0; x < width; x++) row.push(Array.from(bytes.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)));
      rows.push(row);
    }
    return rows;
  });
}
const select = (s) => { if (app.setSelection) app.setSelection(s); else app.selection = s; };
const look = () => ({ size: [app.compositor.width, app.compositor.height], grids: grids(),
  targets: app.layers.map((l) => [l.target.width, l.target.height]), selection: app.selection,
  timeline: app.history.timeline() });
`;

// Expected layers of W × H from a source of w × h: pick (x, y, l) gives the
// source pixel's coordinates, or null for transparent.
function expectedGrids(W, H, layerCount, pick) {
  return Array.from({ length: layerCount }, (_, l) =>
    Array.from({ length: H }, (_, y) =>
      Array.from({ length: W }, (_, x) => {
        const from = pick(x, y);
        return from ? colourAt(from[0], from[1], l) : T;
      })));
}

const original = (w, h, layers) => expectedGrids(w, h, layers, (x, y) => [x, y]);

function assertGridsNear(actual, expected, tolerance, what) {
  assert.equal(JSON.stringify(actual.map((g) => [g[0].length, g.length])), JSON.stringify(expected.map((g) => [g[0].length, g.length])), `${what}: sizes`);
  actual.flat(3).forEach((v, i) => {
    const e = expected.flat(3)[i];
    if (Math.abs(v - e) > tolerance) assert.fail(`${what}: value ${i} is ${v}, expected ${e}\n${JSON.stringify(actual)}`);
  });
}

// Bilinear sampling at the new pixel centres, clamped at the edges.
function bilinear(w, h, W, H) {
  return Array.from({ length: 2 }, (_, l) =>
    Array.from({ length: H }, (_, y) =>
      Array.from({ length: W }, (_, x) => {
        const sx = Math.min(Math.max(((x + 0.5) * w) / W - 0.5, 0), w - 1);
        const sy = Math.min(Math.max(((y + 0.5) * h) / H - 0.5, 0), h - 1);
        const x0 = Math.floor(sx);
        const y0 = Math.floor(sy);
        const x1 = Math.min(x0 + 1, w - 1);
        const y1 = Math.min(y0 + 1, h - 1);
        const fx = sx - x0;
        const fy = sy - y0;
        return [0, 1, 2, 3].map((c) => {
          const top = colourAt(x0, y0, l)[c] * (1 - fx) + colourAt(x1, y0, l)[c] * fx;
          const bottom = colourAt(x0, y1, l)[c] * (1 - fx) + colourAt(x1, y1, l)[c] * fx;
          return Math.round(top * (1 - fy) + bottom * fy);
        });
      })));
}

const anchors = {
  'top-left': [0, 0], top: [1, 0], 'top-right': [2, 0], left: [0, 1], center: [1, 1],
  right: [2, 1], 'bottom-left': [0, 2], bottom: [1, 2], 'bottom-right': [2, 2],
};

// transform arguments, label, size after, expected grids, tolerance.
const transformCases = [
  [{ operation: 'flip_horizontal' }, 'Flip horizontal', [3, 2], expectedGrids(3, 2, 2, (x, y) => [2 - x, y]), 0],
  [{ operation: 'flip_vertical' }, 'Flip vertical', [3, 2], expectedGrids(3, 2, 2, (x, y) => [x, 1 - y]), 0],
  // Clockwise: the former left column, read from the bottom up, is the top row.
  [{ operation: 'rotate_cw' }, 'Rotate 90° CW', [2, 3], expectedGrids(2, 3, 2, (x, y) => [y, 1 - x]), 0],
  [{ operation: 'rotate_ccw' }, 'Rotate 90° CCW', [2, 3], expectedGrids(2, 3, 2, (x, y) => [2 - y, x]), 0],
  [{ operation: 'resize', width: 7, height: 5 }, 'Resize to 7×5', [7, 5], bilinear(3, 2, 7, 5), 2],
  [{ operation: 'resize', height: 1 }, 'Resize to 2×1', [2, 1], bilinear(3, 2, 2, 1), 2],
  [{ operation: 'resize', width: 3, height: 2 }, 'Resize to 3×2', [3, 2], original(3, 2, 2), 0],
  ...Object.entries(anchors).map(([anchor, [dx, dy]]) => [
    { operation: 'canvas_size', width: 5, height: 4, anchor }, 'Canvas size 5×4', [5, 4],
    expectedGrids(5, 4, 2, (x, y) => (x - dx >= 0 && x - dx < 3 && y - dy >= 0 && y - dy < 2 ? [x - dx, y - dy] : null)), 0,
  ]),
  // Shrinking by one with the centre anchor drops the right column and the bottom row.
  [{ operation: 'canvas_size', width: 2, height: 1 }, 'Canvas size 2×1', [2, 1], expectedGrids(2, 1, 2, (x, y) => [x, y]), 0],
  [{ operation: 'canvas_size', width: 2, height: 1, anchor: 'bottom-right' }, 'Canvas size 2×1', [2, 1], expectedGrids(2, 1, 2, (x, y) => [x + 1, y + 1]), 0],
];

test('each transform of a 3 × 2 image gives the exact image, and undo and redo move between both', async () => {
  await editor.page(`${PRELUDE} makeDocument(3, 2, 2);`);
  for (const [args, label, size, grids, tolerance] of transformCases) {
    const what = JSON.stringify(args);
    const reply = await editor.tool('transform', args);
    assert.deepEqual(reply, { state: { ...reply.state, last_edit: label, document: { width: size[0], height: size[1] } } }, what);
    const after = await editor.page(`${PRELUDE} return look();`);
    assertGridsNear(after.grids, grids, tolerance, what);
    assert.deepEqual(after.targets, [size, size], `${what}: every layer at the canvas size`);
    assert.equal(after.selection, null);

    await editor.tool('history', { action: 'undo' });
    const undone = await editor.page(`${PRELUDE} return look();`);
    assertGridsNear(undone.grids, original(3, 2, 2), 0, `${what} undone`);
    assert.deepEqual(undone.targets, [[3, 2], [3, 2]]);

    await editor.tool('history', { action: 'redo' });
    const redone = await editor.page(`${PRELUDE} return look();`);
    assertGridsNear(redone.grids, grids, tolerance, `${what} redone`);
    await editor.tool('history', { action: 'undo' });
  }
});

test('flipping twice and turning four times give the image back exactly', async () => {
  const result = await editor.page(`${PRELUDE}
    makeDocument(3, 2, 1);
    const start = JSON.stringify(grids());
    app.transformDocument('flipH'); app.transformDocument('flipH');
    const flips = JSON.stringify(grids()) === start;
    for (let i = 0; i < 4; i++) app.transformDocument('rotCW');
    const turns = JSON.stringify(grids()) === start;
    app.transformDocument('rotCCW'); app.transformDocument('rotCW');
    return { flips, turns, back: JSON.stringify(grids()) === start, entries: app.history.timeline().entries.length };
  `);
  assert.deepEqual(result, { flips: true, turns: true, back: true, entries: 8 });
});

test('undoing a turn brings every layer to the canvas size, also one added after it', async () => {
  const result = await editor.page(`${PRELUDE}
    makeDocument(3, 2, 2);
    app.transformDocument('rotCW');
    app.addLayer('Later');
    const sizes = () => ({ canvas: [app.compositor.width, app.compositor.height], layers: app.layers.map((l) => [l.target.width, l.target.height]) });
    const turned = sizes();
    app.history.undo();
    const undone = sizes();
    const pixels = grids().slice(0, 2);
    app.history.redo();
    return { turned, undone, redone: sizes(), pixels };
  `);
  assert.deepEqual(result.turned, { canvas: [2, 3], layers: [[2, 3], [2, 3], [2, 3]] });
  assert.deepEqual(result.undone, { canvas: [3, 2], layers: [[3, 2], [3, 2], [3, 2]] });
  assert.deepEqual(result.redone, { canvas: [2, 3], layers: [[2, 3], [2, 3], [2, 3]] });
  assertGridsNear(result.pixels, original(3, 2, 2), 0, 'undone pixels');
});

test('crop to a lasso selection keeps its bounding box with the unselected pixels transparent', async () => {
  // The lasso's rectangle starts one column left of its first selected pixel.
  const mask = ['0110', '0111', '0100'];
  const result = await editor.page(`${PRELUDE}
    makeDocument(8, 6, 2);
    const mask = Uint8Array.from(${JSON.stringify(mask.join(''))}.split('').map(Number));
    select({ x: 1, y: 1, w: 4, h: 3, mask, source: 'lasso', outline: [] });
    await hooks.actions['crop-to-selection']();
    const cropped = look();
    app.history.undo();
    const undone = look();
    select({ x: 0, y: 0, w: 8, h: 6, mask: null, source: 'rect', outline: [] });
    const whole = app.cropToSelection();
    select(null);
    await hooks.actions['crop-to-selection']();
    return { cropped, undone, whole, entries: app.history.timeline() };
  `);
  const expected = expectedGrids(3, 3, 2, (x, y) => (mask[y][x + 1] === '1' ? [x + 2, y + 1] : null));
  assert.deepEqual(result.cropped.size, [3, 3]);
  assertGridsNear(result.cropped.grids, expected, 0, 'cropped');
  assert.equal(result.cropped.selection, null);
  assert.deepEqual(result.cropped.timeline, { entries: ['Crop to Selection'], cursor: 0 });
  assert.deepEqual(result.undone.size, [8, 6]);
  assertGridsNear(result.undone.grids, original(8, 6, 2), 0, 'undone');
  assert.equal(result.whole, false, 'a selection of the whole canvas crops nothing');
  assert.deepEqual(result.entries, { entries: ['Crop to Selection'], cursor: -1 }, 'and records nothing');
});

test('crop without a selection says so', async () => {
  const reply = await editor.tool('run_js', { code: "if (app.setSelection) app.setSelection(null); else app.selection = null; await hooks.actions['crop-to-selection']();" });
  assert.deepEqual(reply.messages, ['Make a selection before cropping']);
});

test('a crop that fails partway frees its new targets and leaves the document and history as they were', async () => {
  const result = await editor.page(`${PRELUDE}
    makeDocument(8, 6, 3);
    app.transformDocument('flipH');
    const before = { timeline: app.history.timeline(), targets: app.layers.map((l) => l.target), size: [app.compositor.width, app.compositor.height], pixels: JSON.stringify(grids()) };
    const made = [];
    const disposed = new Set();
    const makeTarget = app.compositor.makeTarget;
    const failures = {
      'the second target': () => {
        app.compositor.makeTarget = function (w, h) {
          if (made.length === 1) throw new Error('no room for a target');
          const target = makeTarget.call(this, w, h);
          const dispose = target.dispose.bind(target);
          target.dispose = () => { disposed.add(target); dispose(); };
          made.push(target);
          return target;
        };
      },
      'the history snapshot': () => {
        app.compositor.makeTarget = function (w, h) {
          const target = makeTarget.call(this, w, h);
          const dispose = target.dispose.bind(target);
          target.dispose = () => { disposed.add(target); dispose(); };
          made.push(target);
          return target;
        };
        const pushDocument = app.history.pushDocument;
        app.history.pushDocument = () => { app.history.pushDocument = pushDocument; throw new Error('no room for the snapshot'); };
      },
    };
    const out = {};
    for (const [what, arrange] of Object.entries(failures)) {
      made.length = 0;
      disposed.clear();
      arrange();
      select({ x: 2, y: 1, w: 3, h: 3, mask: null, source: 'rect', outline: [] });
      let error = null;
      try { app.cropToSelection(); } catch (e) { error = e.message; }
      app.compositor.makeTarget = makeTarget;
      out[what] = {
        error,
        made: made.length,
        allFreed: made.every((t) => disposed.has(t)),
        timeline: app.history.timeline(),
        sameTargets: app.layers.every((l, i) => l.target === before.targets[i]),
        size: [app.compositor.width, app.compositor.height],
        samePixels: JSON.stringify(grids()) === before.pixels,
      };
    }
    return { before: before.timeline, out };
  `);
  const unchanged = { timeline: result.before, sameTargets: true, size: [8, 6], samePixels: true, allFreed: true };
  assert.deepEqual(result.out['the second target'], { ...unchanged, error: 'no room for a target', made: 1 });
  assert.deepEqual(result.out['the history snapshot'], { ...unchanged, error: 'no room for the snapshot', made: 3 });
});

test('a flip, turn, resize or canvas size whose drawing fails records nothing and leaves every layer as it was', async () => {
  // The transform, and the page function that draws each layer; its second
  // call fails.
  const cases = [
    [{ operation: 'flip_horizontal' }, 'app.compositor', 'blitTransform'],
    [{ operation: 'rotate_cw' }, 'app.compositor', 'blitTransform'],
    [{ operation: 'resize', width: 6, height: 4 }, 'app.compositor', 'blitTransform'],
    [{ operation: 'canvas_size', width: 6, height: 4 }, 'app.brushEngine', 'blitInto'],
  ];
  for (const [args, owner, method] of cases) {
    const what = JSON.stringify(args);
    const before = await editor.page(`${PRELUDE}
      makeDocument(3, 2, 2);
      app.transformDocument('flipV');
      const owner = ${owner};
      const draw = owner.${method};
      let calls = 0;
      owner.${method} = function (...drawArgs) {
        calls += 1;
        if (calls === 2) throw new Error('drawing failed');
        return draw.apply(this, drawArgs);
      };
      // Every target made meanwhile is freed or held by a layer.
      const made = [];
      const makeTarget = app.compositor.makeTarget;
      app.compositor.makeTarget = function (w, h) {
        const target = makeTarget.call(this, w, h);
        const dispose = target.dispose.bind(target);
        target.dispose = () => { target.freed = true; dispose(); };
        made.push(target);
        return target;
      };
      window.__failing = { targets: app.layers.map((l) => l.target), made,
        restore: () => { owner.${method} = draw; app.compositor.makeTarget = makeTarget; } };
      return look();`);
    const reply = await editor.tool('transform', args);
    const after = await editor.page(`${PRELUDE}
      const { targets, made, restore } = window.__failing;
      restore();
      const held = (t) => app.layers.some((l) => l.target === t || l.previewTarget === t);
      return { ...look(), sameTargets: app.layers.every((l, i) => l.target === targets[i]),
        previews: app.layers.map((l) => l.previewLive), leaked: made.filter((t) => !t.freed && !held(t)).length };`);
    assert.equal(reply.error, 'drawing failed', what);
    assert.deepEqual(before.timeline, { entries: ['Flip vertical'], cursor: 0 }, what);
    assert.deepEqual(after, { ...before, sameTargets: true, previews: [false, false], leaked: 0 }, what);
  }
});

test('transform checks its operation, size and anchor', async () => {
  await editor.tool('new_document', { width: 1024, height: 704 });
  const cases = [
    [{ operation: 'spin' }, { error: 'operation must be one of: flip_horizontal, flip_vertical, rotate_cw, rotate_ccw, resize, canvas_size' }],
    [{ operation: 'resize' }, { error: 'Give width and/or height' }],
    [{ operation: 'canvas_size', width: 10, anchor: 'middle' }, { error: 'anchor must be one of: top-left, top, top-right, left, center, right, bottom-left, bottom, bottom-right' }],
    [{ operation: 'resize', width: 9000, height: 10 }, { error: 'width must be between 1 and 8192 (got 9000)' }],
    [{ operation: 'resize', width: 512 }, { size: { width: 512, height: 352 }, edit: 'Resize to 512×352' }],
    [{ operation: 'canvas_size', height: 176 }, { size: { width: 256, height: 176 }, edit: 'Canvas size 256×176' }],
  ];
  for (const [args, expected] of cases) {
    const reply = await editor.tool('transform', args);
    if (expected.error) assert.equal(reply.error, expected.error, JSON.stringify(args));
    else assert.deepEqual([reply.state.document, reply.state.last_edit], [expected.size, expected.edit], JSON.stringify(args));
  }
});
