import { test } from 'node:test';
import assert from 'node:assert/strict';
import { History, HISTORY_MAX_BYTES } from '../../web/src/engine/history.js';
import { FakeCompositor, FakeLayer, FakeTarget, countingOp } from './history-fakes.mjs';

function setup({ width = 4, height = 3, ...options } = {}) {
  const compositor = new FakeCompositor(width, height);
  const layer = new FakeLayer(compositor, 'v0');
  const history = new History(compositor, { documentLayers: () => [layer], ...options });
  let changes = 0;
  history.onChange = () => changes++;
  return { compositor, layer, history, changes: () => changes };
}

// One paint step: record, then change the layer's pixels.
function paint(history, layer, value, label = 'Brush stroke') {
  history.push(layer, label);
  layer.target.value = value;
}

test('dirty flag follows edits, undo, redo, saves and untracked changes', () => {
  const steps = {
    edit: ({ history, layer }, n) => paint(history, layer, `v${n}`),
    undo: ({ history }) => history.undo(),
    redo: ({ history }) => history.redo(),
    save: ({ history }) => history.markSaved(),
    untracked: ({ history }) => history.markDirty(),
    clear: ({ history }) => history.clear(),
    // a save that takes its checkpoint, sees another edit land, then finishes
    slowSave: (ctx, n) => {
      const cp = ctx.history.checkpoint();
      paint(ctx.history, ctx.layer, `v${n}`);
      ctx.history.markSaved(cp);
    },
  };
  const table = [
    [[], []],
    [['edit', 'undo', 'redo'], [true, false, true]],
    [['edit', 'save', 'edit', 'undo', 'undo', 'redo'], [true, false, true, false, true, false]],
    [['edit', 'untracked', 'undo'], [true, true, true]],
    [['untracked', 'edit', 'undo', 'save', 'redo', 'undo'], [true, true, true, false, true, false]],
    [['edit', 'edit', 'undo', 'edit', 'undo'], [true, true, true, true, true]],
    [['edit', 'untracked', 'clear'], [true, true, false]],
    [['slowSave', 'undo', 'redo'], [true, false, true]],
  ];
  for (const [sequence, expected] of table) {
    const ctx = setup();
    assert.equal(ctx.history.dirty, false, 'a new history is clean');
    sequence.forEach((step, i) => {
      steps[step](ctx, i + 1);
      assert.equal(ctx.history.dirty, expected[i], `${sequence.join(' ')}: after step ${i + 1}`);
    });
  }
});

test('undo and redo exchange the stored pixels, one read-back per step', () => {
  const { history, layer, compositor } = setup();
  paint(history, layer, 'stroked');
  assert.equal(compositor.reads, 1, 'recording reads the layer once');
  assert.equal(history.undo(), true);
  assert.equal(layer.target.value, 'v0');
  assert.equal(history.redoStack[0].after.pixels.value, 'stroked', 'the redo entry holds the stroked pixels');
  assert.equal(history.redo(), true);
  assert.equal(layer.target.value, 'stroked');
  assert.equal(history.undoStack[0].before.pixels.value, 'v0');
  assert.equal(compositor.reads, 3);
  assert.deepEqual(history.timeline(), { entries: ['Brush stroke'], cursor: 0 });
});

test('undo and redo on empty stacks answer false and notify nobody', () => {
  const { history, changes } = setup();
  assert.equal(history.undo(), false);
  assert.equal(history.redo(), false);
  assert.equal(changes(), 0);
  assert.deepEqual(history.timeline(), { entries: [], cursor: -1 });
});

test('the 25th edit drops the oldest entry', () => {
  const { history, layer } = setup();
  for (let i = 1; i <= 25; i++) paint(history, layer, `v${i}`, `Edit ${i}`);
  const { entries, cursor } = history.timeline();
  assert.equal(entries.length, 24);
  assert.equal(cursor, 23);
  assert.equal(entries[0], 'Edit 2');
  assert.equal(entries[23], 'Edit 25');
});

test('256 MiB of snapshots: four 4096² layer edits are kept, a fifth drops the oldest', () => {
  const { history, layer } = setup({ width: 4096, height: 4096 });
  for (let i = 1; i <= 4; i++) paint(history, layer, `v${i}`, `Edit ${i}`);
  assert.equal(history.bytesHeld(), HISTORY_MAX_BYTES);
  assert.equal(history.timeline().entries.length, 4);
  paint(history, layer, 'v5', 'Edit 5');
  assert.deepEqual(history.timeline().entries, ['Edit 2', 'Edit 3', 'Edit 4', 'Edit 5']);
});

test('the newest entry survives even when it alone is over the byte limit', () => {
  const { history, compositor } = setup();
  const huge = new FakeLayer(compositor, 'big', 8193, 8192);
  const op = countingOp([], 1);
  history.pushOp('Small', op);
  history.push(huge, 'Huge');
  assert.deepEqual(history.timeline().entries, ['Huge']);
  assert.equal(op.disposals, 1, 'the trimmed operation is disposed');
});

test('a recording after undo disposes each discarded entry exactly once', () => {
  const { history, layer } = setup();
  const ops = [countingOp(), countingOp(), countingOp()];
  ops.forEach((op, i) => history.pushOp(`Op ${i}`, op));
  history.undo();
  history.undo();
  history.redo();
  history.undo();
  assert.deepEqual(ops.map((op) => op.disposals), [0, 0, 0], 'moving between stacks disposes nothing');
  assert.deepEqual(ops.map((op) => [op.undos, op.redos]), [[0, 0], [2, 1], [1, 0]]);
  paint(history, layer, 'v1', 'Fill');
  assert.deepEqual(ops.map((op) => op.disposals), [0, 1, 1]);
  assert.deepEqual(history.timeline(), { entries: ['Op 0', 'Fill'], cursor: 1 });
  history.clear();
  assert.deepEqual(ops.map((op) => op.disposals), [1, 1, 1]);
  assert.equal(history.dirty, false);
});

test('an operation that refuses its undo or redo stays where it was', () => {
  const { history } = setup();
  let allowed = false;
  const op = { layers: [], undo: () => allowed, redo: () => allowed };
  history.pushOp('Guarded', op);
  const changes = [];
  history.onChange = () => changes.push(history.timeline().cursor);
  const steps = [
    ['undo', false, 0],
    ['allow', null, 0],
    ['undo', true, -1],
    ['refuse', null, -1],
    ['redo', false, -1],
    ['allow', null, -1],
    ['redo', true, 0],
  ];
  for (const [step, answer, cursor] of steps) {
    if (step === 'allow' || step === 'refuse') allowed = step === 'allow';
    else assert.equal(history[step](), answer, step);
    assert.equal(history.timeline().cursor, cursor, step);
  }
  assert.deepEqual(changes, [-1, 0], 'a refusal notifies nobody');
  assert.equal(history.jumpTo(-1), true);
  allowed = false;
  assert.equal(history.jumpTo(0), false, 'a jump stops at the refusal');
});

test('forgetLayer removes every entry that mentions the layer from both stacks', () => {
  const { history, compositor, layer: a } = setup();
  const b = new FakeLayer(compositor, 'b0');
  const merge = countingOp([b, a], 10);
  const other = countingOp([b]);
  paint(history, a, 'a1', 'A edit');
  paint(history, b, 'b1', 'B edit');
  history.pushDocument([b, a], 'Flip horizontal');
  history.pushOp('Merge down', merge);
  history.pushOp('B op', other);
  paint(history, b, 'b2', 'B edit 2');
  history.undo();
  history.undo();
  history.undo();
  const dirtyBefore = history.dirty;
  history.forgetLayer(a);
  assert.deepEqual(history.timeline(), { entries: ['B edit', 'B op', 'B edit 2'], cursor: 0 });
  assert.equal(merge.disposals, 1);
  assert.equal(other.disposals, 0);
  assert.equal(history.dirty, dirtyBefore);
  assert.equal(history.redo(), true);
  assert.equal(other.redos, 1);
});

test('jumpTo undoes and redoes to the index and stops at either end', () => {
  const table = [
    // [from cursor, to index, resulting cursor, layer value]
    [3, -1, -1, 'v0'],
    [3, -7, -1, 'v0'],
    [-1, 3, 3, 'v4'],
    [-1, 40, 3, 'v4'],
    [3, 1, 1, 'v2'],
    [0, 2, 2, 'v3'],
    [2, 2, 2, 'v3'],
  ];
  for (const [from, to, cursor, value] of table) {
    const { history, layer } = setup();
    for (let i = 1; i <= 4; i++) paint(history, layer, `v${i}`, `Edit ${i}`);
    history.jumpTo(from);
    let changes = 0;
    history.onChange = () => changes++;
    history.jumpTo(to);
    assert.equal(history.timeline().cursor, cursor, `${from} -> ${to}`);
    assert.equal(history.timeline().entries.length, 4);
    assert.equal(layer.target.value, value, `${from} -> ${to}`);
    assert.equal(changes, Math.abs(cursor - from), 'one notice per step');
  }
});

test('a layer snapshot of another size is refused and stops a jump', () => {
  const { history, layer, compositor, changes } = setup();
  paint(history, layer, 'v1', 'Edit 1');
  paint(history, layer, 'v2', 'Edit 2');
  paint(history, layer, 'v3', 'Edit 3');
  history.undo();
  const seen = changes();
  layer.target = new FakeTarget(8, 8, 'resized');
  assert.equal(history.undo(), false);
  assert.equal(history.redo(), false);
  assert.equal(changes(), seen, 'a refused restore notifies nobody');
  assert.deepEqual(history.timeline(), { entries: ['Edit 1', 'Edit 2', 'Edit 3'], cursor: 1 });
  assert.equal(layer.target.value, 'resized');
  assert.equal(history.jumpTo(-1), false);
  assert.equal(history.timeline().cursor, 1);
  assert.equal(compositor.width, 4);
});

test('undo, redo and jumps are refused while an edit is live', () => {
  const { history, layer, compositor, changes } = setup();
  paint(history, layer, 'v1');
  paint(history, layer, 'v2');
  history.undo();
  const seen = changes();
  const release = history.beginLiveEdit();
  assert.equal(history.liveEdit, true);
  assert.equal(history.undo(), false);
  assert.equal(history.redo(), false);
  assert.equal(history.jumpTo(-1), false);
  assert.equal(layer.target.value, 'v1');
  assert.equal(changes(), seen);
  release();
  release();
  compositor.live = true;
  assert.equal(history.undo(), false, 'a layer preview not yet committed also holds the history');
  compositor.live = false;
  assert.equal(history.liveEdit, false);
  assert.equal(history.undo(), true);
  assert.equal(layer.target.value, 'v0');
});

test('undoing a document resize restores every layer and fits layers added later', () => {
  const compositor = new FakeCompositor(4, 3);
  const bottom = new FakeLayer(compositor, 'b4x3');
  const layers = [bottom];
  const history = new History(compositor, { documentLayers: () => layers });
  let restores = 0;
  history.onDocumentRestore = () => {
    restores++;
    assert.equal(compositor.width, bottom.target.width, 'layers are restored before the hook runs');
  };
  history.pushDocument(layers, 'Resize to 8×6');
  compositor.resize(8, 6);
  bottom.target = new FakeTarget(8, 6, 'b8x6');
  const added = new FakeLayer(compositor, 'added8x6');
  layers.push(added);

  assert.equal(history.undo(), true);
  assert.deepEqual([compositor.width, compositor.height], [4, 3]);
  assert.deepEqual([bottom.target.width, bottom.target.height, bottom.target.value], [4, 3, 'b4x3']);
  assert.deepEqual([added.target.width, added.target.height], [4, 3]);
  assert.equal(added.target.value, 'added8x6 fitted');
  assert.equal(restores, 1);

  assert.equal(history.redo(), true);
  assert.deepEqual([compositor.width, compositor.height], [8, 6]);
  assert.deepEqual([bottom.target.width, bottom.target.value], [8, 'b8x6']);
  assert.equal(added.target.width, 8);
  assert.equal(restores, 2);
  assert.ok(bottom.cancelled >= 2, 'restored layers drop their previews');
});

test('a restore that raises the bytes held trims the oldest entries, never the one it moved', () => {
  // 4×3 layers hold 48 bytes; a 10×10 document snapshot holds 400.
  const compositor = new FakeCompositor(4, 3);
  const layer = new FakeLayer(compositor, 'small');
  const history = new History(compositor, { documentLayers: () => [layer], maxBytes: 450 });
  const old = countingOp([], 30);
  history.pushOp('Old op', old);
  paint(history, layer, 'v1', 'Edit');
  history.pushDocument([layer], 'Canvas size 10×10');
  compositor.resize(10, 10);
  layer.target = new FakeTarget(10, 10, 'big');
  assert.equal(history.bytesHeld(), 126);

  assert.equal(history.undo(), true);
  assert.ok(history.bytesHeld() <= 450, `held ${history.bytesHeld()}`);
  assert.deepEqual(history.timeline(), { entries: ['Edit', 'Canvas size 10×10'], cursor: 0 });
  assert.equal(old.disposals, 1);
  assert.equal(history.redo(), true);
  assert.equal(layer.target.value, 'big');
});
