import { test } from 'node:test';
import assert from 'node:assert/strict';
import { canvasOffset, cropMatrix } from '../../web/src/document/canvas-geometry.js';
import { maskBounds } from '../../web/src/document/mask-bounds.js';
import { passesProjectLimit } from '../../web/src/document/project-size.js';

test('the canvas offset rounds halves towards positive infinity for every anchor', () => {
  const cases = [
    // old size, new size, anchor, offset
    [[5, 5], [4, 4], [0.5, 0.5], { dx: 0, dy: 0 }], // -0.5 gives 0: the last column and row go
    [[4, 4], [5, 5], [0.5, 0.5], { dx: 1, dy: 1 }], // 0.5 gives 1: the new column is on the left
    [[4, 4], [5, 5], [0, 0], { dx: 0, dy: 0 }],
    [[3, 2], [8, 7], [1, 1], { dx: 5, dy: 5 }],
    [[3, 2], [8, 7], [1, 0.5], { dx: 5, dy: 3 }], // 2.5 gives 3
    [[10, 10], [3, 3], [1, 0.5], { dx: -7, dy: -3 }], // -3.5 gives -3
    [[10, 10], [3, 3], [0.5, 1], { dx: -3, dy: -7 }],
  ];
  for (const [[ow, oh], [w, h], [ax, ay], expected] of cases) {
    assert.deepEqual(canvasOffset(ow, oh, w, h, ax, ay), expected, `${ow}×${oh} → ${w}×${h} at ${ax},${ay}`);
  }
});

test('the crop matrix maps the new image onto the rectangle, v pointing up', () => {
  const m = cropMatrix({ x: 2, y: 1, w: 4, h: 2 }, 10, 8);
  const near = (n) => Math.round(n * 1e9) / 1e9;
  const apply = (u, v) => [near(m[0][0] * u + m[0][1] * v + m[0][2]), near(m[1][0] * u + m[1][1] * v + m[1][2])];
  // The new image's bottom-left and top-right corners land on the
  // rectangle's: document rows 1..2 are texture rows 5..6 from the bottom.
  assert.deepEqual(apply(0, 0), [0.2, 5 / 8]);
  assert.deepEqual(apply(1, 1), [0.6, 7 / 8]);
});

test('mask bounds hold exactly the selected pixels', () => {
  const mask = (rows) => Uint8Array.from(rows.join('').split('').map(Number));
  const cases = [
    ['no mask: the rectangle itself', { x: 3, y: 4, w: 5, h: 6, mask: null }, { x: 3, y: 4, w: 5, h: 6 }],
    ['nothing selected', { x: 0, y: 0, w: 3, h: 2, mask: mask(['000', '000']) }, null],
    ['one pixel', { x: 10, y: 20, w: 3, h: 3, mask: mask(['000', '001', '000']) }, { x: 12, y: 21, w: 1, h: 1 }],
    ['a ring of rows', { x: 1, y: 1, w: 4, h: 4, mask: mask(['0100', '0000', '1000', '0010']) }, { x: 1, y: 1, w: 3, h: 4 }],
    ['the right and bottom edges', { x: 0, y: 0, w: 3, h: 3, mask: mask(['000', '000', '011']) }, { x: 1, y: 2, w: 2, h: 1 }],
  ];
  for (const [what, selection, expected] of cases) assert.deepEqual(maskBounds(selection), expected, what);
});

test('a project holds at most 512 MiB of layer pixels', () => {
  assert.equal(passesProjectLimit(4096, 4096, 8), false, 'exactly 512 MiB fits');
  assert.equal(passesProjectLimit(4096, 4096, 9), true);
  assert.equal(passesProjectLimit(8192, 8192, 2), false);
  assert.equal(passesProjectLimit(8192, 8192, 3), true);
});
