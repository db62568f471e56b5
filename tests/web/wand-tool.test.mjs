// The magic wand's click: what it selects and says, with a constraining
// selection or without, clicks worked through in order, and a click whose
// selection was set again meanwhile. Without a page worker the pixel work
// runs on this thread, behind the same promise.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { installFakeCore } from './support/fake-core-xhr.mjs';
import * as reference from './support/selection-reference.mjs';

installFakeCore();
const { normalizeSelection } = await import('../../web/src/selection/selection-masks.js');
const { WandTool } = await import('../../web/src/tools/wand-tool.js');

const W = 12;
const H = 8;

// Rows of letters, one colour each; '.' is transparent (black, alpha 0).
const COLOURS = { a: [200, 40, 40], b: [40, 40, 200], c: [40, 200, 40], '.': [0, 0, 0] };
function picture(rows) {
  const data = new Uint8ClampedArray(W * H * 4);
  rows.forEach((row, y) => [...row].forEach((ch, x) => {
    data.set([...COLOURS[ch], ch === '.' ? 0 : 255], (y * W + x) * 4);
  }));
  return data;
}

const LAYER = picture([
  'aaaaaabbbbbb',
  'aaaaaabbbbbb',
  'aa..aabbcbbb',
  'aa..aabbbbbb',
  'aaaaaabbbbbb',
  'aaaaaabbbbbb',
  'cccccccccccc',
  'cccccccccccc',
]);
// All layers: the transparent pixels are red there.
const MERGED = picture([
  'aaaaaabbbbbb',
  'aaaaaabbbbbb',
  'aaaaaabbcbbb',
  'aaaaaabbbbbb',
  'aaaaaabbbbbb',
  'aaaaaabbbbbb',
  'cccccccccccc',
  'cccccccccccc',
]);

function fakeApp({ selection = null, sampleMerged = false } = {}) {
  const toasts = [];
  const app = {
    compositor: {
      width: W,
      height: H,
      composite: () => 'composite',
      readRegionStraight: (target) => {
        if (app.failReads) throw new Error('The read-back failed.');
        return (target === 'composite' ? MERGED : LAYER).slice();
      },
    },
    layers: [{ target: 'layer' }],
    activeIndex: 0,
    activeLayer: () => app.layers[app.activeIndex] ?? null,
    state: { wandTolerance: 0, wandSampleMerged: sampleMerged },
    selection: null,
    selectionVersion: 0,
    toasts,
    toast: (text) => toasts.push(text),
    requestRender: () => {},
    setSelection(record) {
      app.selectionVersion += 1;
      app.selection = record ? normalizeSelection(record, W, H) : null;
    },
  };
  if (selection) app.setSelection(selection);
  toasts.length = 0;
  return app;
}

const rect = (x, y, w, h, source = 'rect') => ({ x, y, w, h, mask: null, source });
const box = (s) => (s ? [s.x, s.y, s.w, s.h, s.source] : null);

// The mask of the pixels of `image` with the colour of (px, py), connected
// to it, inside (x, y, w, h).
function regionMask(image, px, py, x, y, w, h) {
  const region = reference.floodFill({ data: image, width: W, height: H }, px, py, 0);
  return Uint8Array.from({ length: w * h }, (_, i) => region.data[(y + Math.floor(i / w)) * W + x + (i % w)]);
}

test('a click selects the region around it, limited by a rectangle, lasso or pasted selection, not by a wand one', async () => {
  const lasso = { x: 0, y: 0, w: 3, h: 2, mask: Uint8Array.of(1, 1, 0, 0, 1, 1), source: 'lasso' };
  const cases = [
    ['a plain click', {}, { x: 1, y: 1 }, [0, 0, 6, 6, 'wand'], []],
    ['inside a rectangle', { selection: rect(4, 4, 6, 4) }, { x: 5, y: 5 }, [4, 4, 2, 2, 'wand'], ['Wand constrained to the selected area']],
    ['inside a lasso', { selection: lasso }, { x: 0, y: 0 }, [0, 0, 3, 2, 'wand'], ['Wand constrained to the selected area']],
    ['inside a pasted selection', { selection: rect(7, 0, 5, 8, null) }, { x: 0, y: 7 }, [7, 6, 5, 2, 'wand'], ['Wand constrained to the selected area']],
    ['over a wand selection', { selection: rect(0, 0, 2, 2, 'wand') }, { x: 7, y: 0 }, [6, 0, 6, 6, 'wand'], []],
    ['a rectangle away from the region', { selection: rect(6, 0, 6, 6) }, { x: 0, y: 0 }, [6, 0, 6, 6, 'rect'],
      ['No matching pixels inside the selection area']],
    ['a transparent pixel of the active layer', {}, { x: 2, y: 2 }, [0, 0, 6, 6, 'wand'],
      ['Active layer is empty here — sampled all layers instead']],
    ['all layers sampled', { sampleMerged: true }, { x: 8.7, y: 2.2 }, [8, 2, 1, 1, 'wand'], []],
    ['outside the canvas', { selection: rect(0, 0, 3, 3) }, { x: 12, y: 3 }, [0, 0, 3, 3, 'rect'], []],
  ];
  for (const [name, options, point, expected, toasts] of cases) {
    const app = fakeApp(options);
    const wand = new WandTool(app);
    const pending = wand.onDown(point);
    assert.equal(typeof pending.then, 'function', name);
    await pending;
    assert.deepEqual(box(app.selection), expected, name);
    assert.deepEqual(app.toasts, toasts, name);
    const s = app.selection;
    if (s.source !== 'wand') continue;
    const image = name.startsWith('a transparent') || options.sampleMerged ? MERGED : LAYER;
    const mask = regionMask(image, Math.floor(point.x), Math.floor(point.y), s.x, s.y, s.w, s.h);
    if (options.selection?.mask) mask.forEach((v, i) => { mask[i] = v && options.selection.mask[i]; });
    assert.deepEqual(s.mask, mask, `${name}: the mask`);
    assert.deepEqual(s.outline.polylines(), reference.selectionOutline(s), `${name}: the outline`);
  }
});

test('without an active layer a click does nothing', async () => {
  const app = fakeApp({ selection: rect(0, 0, 2, 2) });
  app.activeIndex = 5;
  await new WandTool(app).onDown({ x: 1, y: 1 });
  assert.deepEqual(box(app.selection), [0, 0, 2, 2, 'rect']);
  assert.deepEqual(app.toasts, []);
});

test('clicks are worked through in order: the second sees the wand selection the first made', async () => {
  const app = fakeApp({ selection: rect(4, 4, 6, 4) });
  const wand = new WandTool(app);
  const first = wand.onDown({ x: 5, y: 5 });
  const second = wand.onDown({ x: 7, y: 1 });
  assert.deepEqual(box(app.selection), [4, 4, 6, 4, 'rect'], 'nothing is installed before the work is done');
  await Promise.all([first, second]);
  await wand.settled();
  // Constrained once; the second replaced the first's wand selection whole.
  assert.deepEqual(box(app.selection), [6, 0, 6, 6, 'wand']);
  assert.deepEqual(app.toasts, ['Wand constrained to the selected area']);
});

test('a click whose selection was set again meanwhile installs nothing', async () => {
  for (const later of [null, rect(1, 1, 3, 3)]) {
    const app = fakeApp();
    const pending = new WandTool(app).onDown({ x: 1, y: 1 });
    app.setSelection(later);
    await pending;
    assert.deepEqual(box(app.selection), box(later && { ...later, source: 'rect' }));
    assert.deepEqual(app.toasts, []);
  }
});

test('a failing click rejects and the next one still works', async () => {
  const app = fakeApp();
  const wand = new WandTool(app);
  app.failReads = true;
  await assert.rejects(wand.onDown({ x: 1, y: 1 }), /The read-back failed/);
  app.failReads = false;
  await wand.onDown({ x: 7, y: 1 });
  assert.deepEqual(box(app.selection), [6, 0, 6, 6, 'wand']);
});
