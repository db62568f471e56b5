// The compositor and brush engine on the real web view's GPU: each case
// draws a table in one page call and compares it there with the reference.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEditor } from './engine-program.mjs';
import { caseBody } from './engine-gpu-cases.mjs';

let editor;
before(async () => {
  editor = await startEditor();
});
after(async () => {
  await editor?.close();
});

async function check(name) {
  const result = await editor.runJs(caseBody(name));
  assert.deepEqual(result.mismatches, [], `${name}: pixels differing from the reference`);
  assert.ok(result.checked > 0, `${name} compared nothing`);
  return result;
}

test('render targets start transparent and round-trip raw bytes on an odd size', async () => {
  const r = await check('targets');
  assert.equal(r.refused, true, 'writePixels of the wrong length is refused');
  assert.deepEqual([r.depth, r.stencil, r.mipmaps], [false, false, false]);
});

test('the twelve blend modes, and out-of-range modes as Normal, match the reference', async () => {
  const r = await check('blendModes');
  assert.equal(r.modes, 15);
  assert.deepEqual(r.half, [64, 192, 0], 'Multiply, Screen and Difference of 0.5 over 0.5');
});

test('checker, white and transparent backgrounds; skipped layers; an opaque layer unchanged', async () => {
  await check('backgrounds');
});

test('a preview offset shows the layer shifted and uncovers what lies below', async () => {
  const r = await check('previewOffset');
  assert.deepEqual(r.offsetAfterCancel, { x: 0, y: 0 });
});

test('the preview protocol shows, commits once and never reverts on a second commit', async () => {
  await check('previewProtocol');
});

test('readRegionStraight un-premultiplies with ties to even, top row first, zeros out of bounds', async () => {
  const r = await check('readRegionStraight');
  assert.deepEqual(r.zeros, [true, true, true, true, true]);
  assert.deepEqual(r.named, [100, 50, 0, 51, 128, 128, 128, 2, 42, 42, 42, 6]);
  assert.equal(r.clamped, true);
});

test('the asynchronous read-backs give readPixels and readRegionStraight bytes, also when the target changes meanwhile', async () => {
  const r = await check('asyncReadBack');
  assert.equal(r.bands, 3, 'the large read goes in bands');
});

test('the GPU blank test classifies layers as the core does, to the last pixel of a partial cell', async () => {
  const r = await check('blankKinds');
  // The reference itself sees every kind, so the table covers all three answers.
  assert.deepEqual(r.kinds, [1, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0]);
});

test('dab and capsule coverage follow the brush profile', async () => {
  const r = await check('dabs');
  assert.deepEqual(r.rim, { opaqueAt8: 255, clearAt13: 0 });
});

test('a stroke never builds up over itself; separate strokes do', async () => {
  await check('maximumBlending');
});

test('step-by-step previews equal one whole combine and leave the layer untouched', async () => {
  await check('incrementalPreview');
});

test('erasing clears exactly where coverage is full and keeps every pixel it does not reach', async () => {
  await check('erase');
});

test('painting and erasing inside a selection leave every pixel outside it bit-identical', async () => {
  const r = await check('selectionClip');
  assert.deepEqual(r.changedInside, [r.sizes[0], r.sizes[0], r.sizes[1], r.sizes[1]]);
});

test('HDR texels are encoded to sRGB, clamped and premultiplied', async () => {
  const r = await check('hdr');
  assert.deepEqual(r.named, [188, 7]);
});

test('chalk lands on the same grains every time and every 256 pixels', async () => {
  const r = await check('chalk');
  assert.equal(r.outside, 0, 'no grain outside the brush');
  assert.ok(r.distinct > 20 && r.variance > 0.005, `the footprint is grainy (variance ${r.variance})`);
  assert.ok(r.mean > 0.5 && r.mean < 0.95, `mean coverage ${r.mean}`);
});

test('rectangles, upright texture draws and top-left anchored copies', async () => {
  await check('directDraws');
});

test('undo and redo of a stroke restore its pixels exactly; a live stroke holds the history', async () => {
  const r = await check('historyRoundTrip');
  assert.equal(r.refusedWhileLive, true);
  assert.equal(r.undoneAfterCancel, true);
});

test('composites during a stroke reuse the layers below and stay bit-identical to a full one', async () => {
  const r = await check('compositeReuse');
  assert.equal(r.reused, true, `the kept composite below was rebuilt: ${r.belowGenerations}`);
});

test('a composite drawn in bands ahead, at the size or one prepared, is taken as drawn, and an edit or a composite between bands never leaves stale rows', async () => {
  const r = await check('compositeInBands');
  // Taken as drawn with nothing between and with the bands started over;
  // after the edit, the layer's change is redrawn by the plan; and at a
  // size prepared ahead.
  assert.deepEqual(r.adopted, [true, true, true, true]);
});
