import { test } from 'node:test';
import assert from 'node:assert/strict';
import { canvasOffset, cropMatrix } from '../../web/src/document/canvas-geometry.js';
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

test('a project holds at most 512 MiB of layer pixels', () => {
  assert.equal(passesProjectLimit(4096, 4096, 8), false, 'exactly 512 MiB fits');
  assert.equal(passesProjectLimit(4096, 4096, 9), true);
  assert.equal(passesProjectLimit(8192, 8192, 2), false);
  assert.equal(passesProjectLimit(8192, 8192, 3), true);
});
