import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TargetWrites } from '../../web/src/engine/target-writes.js';
import { stackItems, planComposite, rememberComposite } from '../../web/src/engine/composite-plan.js';

const W = 64;
const H = 48;

function target(width = W, height = H) {
  return {
    width,
    height,
    texture: {},
    viewport: { x: 0, y: 0, z: width, w: height },
    scissor: { x: 0, y: 0, z: width, w: height },
    scissorTest: false,
  };
}

function layer(opts = {}) {
  return { visible: true, opacity: 1, blendMode: 0, previewTexture: null, previewOffset: { x: 0, y: 0 }, target: target(), ...opts };
}

// Runs plans the way the compositor does, recording what each composite left.
function scene(layers) {
  const writes = new TargetWrites();
  const result = target();
  const below = target();
  const all = [result, below, ...layers.map((l) => l.target)];
  for (const t of all) writes.noteWrite(t, null);
  const memory = { screen: null, below: null };
  const frame = (background = 'checker') => {
    const f = { background, width: W, height: H, items: stackItems(layers) };
    const plan = planComposite(f, memory, writes, { result: result.texture, below: below.texture });
    if (plan.buildBelow) {
      writes.noteWrite(below, null);
      memory.below = rememberComposite(f, writes, below.texture, f.items.slice(0, plan.split));
    }
    if (!plan.region || plan.region.w > 0) writes.noteWrite(result, plan.region);
    memory.screen = rememberComposite(f, writes, result.texture);
    return plan;
  };
  return { writes, frame, result };
}

function startPreview(writes, l) {
  l.previewTarget = target();
  writes.noteWrite(l.previewTarget, null);
  l.previewTexture = l.previewTarget.texture;
}

test('a stroke keeps the composite below it and redraws only what the stroke touched', () => {
  const layers = [layer(), layer(), layer({ blendMode: 1 }), layer({ opacity: 0.5 })];
  const { writes, frame } = scene(layers);
  frame();
  startPreview(writes, layers[2]);
  assert.deepEqual(frame(), { split: 2, useBelow: true, buildBelow: true, region: null });

  writes.noteWrite(layers[2].previewTarget, { x: 10, y: 20, w: 5, h: 4 });
  assert.deepEqual(frame(), { split: 2, useBelow: true, buildBelow: false, region: { x: 9, y: 19, w: 7, h: 6 } });
  assert.deepEqual(frame().region, { x: 0, y: 0, w: 0, h: 0 }, 'nothing changed: nothing to draw');

  writes.noteWrite(layers[2].previewTarget, { x: 0, y: 0, w: 2, h: 2 });
  writes.noteWrite(layers[3].target, { x: 30, y: 30, w: 4, h: 4 });
  assert.deepEqual(frame().region, { x: 0, y: 0, w: 35, h: 35 }, 'changes above the stroke count too');

  // The stroke is committed: the layer now shows its swapped-in target.
  const committed = layers[2].previewTarget;
  layers[2].previewTarget = layers[2].target;
  layers[2].target = committed;
  layers[2].previewTexture = null;
  const plan = frame();
  assert.equal(plan.useBelow, false);
  assert.deepEqual(plan.region, { x: 0, y: 0, w: 0, h: 0 }, 'a commit shows the same pixels');
});

test('whatever the plan cannot vouch for is redrawn in full', () => {
  const cases = [
    ['a layer below the stroke is painted', (l, w) => w.noteWrite(l[0].target, { x: 1, y: 1, w: 1, h: 1 }), { buildBelow: true, region: null }],
    ['a layer below is hidden', (l) => (l[1].visible = false), { buildBelow: true, region: null }],
    ['a layer above changes opacity', (l) => (l[3].opacity = 0.25), { buildBelow: false, region: null }],
    ['a layer above changes blend mode', (l) => (l[3].blendMode = 4), { buildBelow: false, region: null }],
    ['the preview shows an untracked texture', (l) => (l[2].previewTexture = {}), { buildBelow: false, region: null }],
    ['a layer above is drawn whole', (l, w) => w.noteWrite(l[3].target, null), { buildBelow: false, region: null }],
    ['the output was drawn over by someone else', (l, w, result) => w.noteWrite(result, { x: 0, y: 0, w: 1, h: 1 }), { buildBelow: false, region: null }],
    ['the layer list changes', (l) => l.splice(3, 1), { buildBelow: false, region: null }],
    [
      'more small writes than the log keeps',
      (l, w) => {
        for (let i = 0; i < 40; i++) w.noteWrite(l[2].previewTarget, { x: i, y: 0, w: 1, h: 1 });
      },
      { buildBelow: false, region: null },
    ],
    ['nothing changes', () => {}, { buildBelow: false, region: { x: 0, y: 0, w: 0, h: 0 } }],
  ];
  for (const [name, change, expected] of cases) {
    const layers = [layer(), layer(), layer(), layer()];
    const { writes, frame, result } = scene(layers);
    startPreview(writes, layers[2]);
    frame();
    change(layers, writes, result);
    const plan = frame();
    assert.deepEqual({ buildBelow: plan.buildBelow, region: plan.region }, expected, name);
  }
});

test('a background change or a moved layer redraws everything', () => {
  const layers = [layer(), layer()];
  const { frame } = scene(layers);
  frame('checker');
  assert.equal(frame('white').region, null);
  assert.deepEqual(frame('white').region, { x: 0, y: 0, w: 0, h: 0 });
  layers[0].previewOffset = { x: 10, y: 5 };
  const moved = frame('white');
  assert.deepEqual([moved.useBelow, moved.region], [false, null], 'a bottom layer being moved has nothing below it');
  layers[0].previewOffset = { x: 11, y: 5 };
  assert.equal(frame('white').region, null);
});

test('damage of a shifted layer lands shifted, with a pixel of filtering margin', () => {
  const layers = [layer(), layer({ previewOffset: { x: 10.5, y: -4 } })];
  const { writes, frame } = scene(layers);
  frame();
  writes.noteWrite(layers[1].target, { x: 2, y: 3, w: 4, h: 4 });
  // x: 2 + 10.5 = 12.5 .. 16.5 -> 11 .. 18; y (rows up): 3 + 4 = 7 .. 11 -> 6 .. 12
  assert.deepEqual(frame().region, { x: 11, y: 6, w: 7, h: 6 });
});
