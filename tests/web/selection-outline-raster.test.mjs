// The selection outline rasterised into device pixels: a solid
// rgba(0,0,0,0.55) line under white rgba(255,255,255,0.95) dashes that
// start afresh on every polyline, drawn in slices that end up where one
// go ends.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { createOutlineRaster } from '../../web/src/selection/outline-raster.js';

const W = 48;
const H = 24;

// Polylines of [x, y] points as an outline shape.
function shape(lines) {
  const starts = new Uint32Array(lines.length + 1);
  lines.forEach((line, k) => { starts[k + 1] = starts[k] + line.length; });
  return { starts, xy: Int32Array.from(lines.flat(2)) };
}

function render(outline, { offsetX = 0, offsetY = 0, scale = 1, slices = null } = {}) {
  const raster = createOutlineRaster(W, H);
  raster.start({ outline, scaleX: scale, scaleY: scale, offsetX, offsetY, lineWidth: 1.5, dashOn: 6, dashOff: 4 });
  const rgba = new Uint8ClampedArray(W * H * 4);
  let runs = 0;
  if (slices) {
    // A clock that has always run out: a slice ends at its first look.
    let time = 0;
    while (!raster.run(0, () => ++time)) {
      runs += 1;
      const dirty = raster.takeDirty();
      if (dirty) raster.compose(rgba, dirty);
    }
  } else {
    assert.equal(raster.run(Infinity, () => 0), true);
  }
  const dirty = raster.takeDirty();
  if (dirty) raster.compose(rgba, dirty);
  return { rgba, runs, raster };
}

const pixel = (rgba, x, y) => Array.from(rgba.subarray((y * W + x) * 4, (y * W + x) * 4 + 4));

test('a rectangle: black under white dashes of 6 on and 4 off along its edges, nothing away from them', () => {
  // Along y = 5.5 the line, 1.5 wide, covers row 5 wholly and a quarter
  // of rows 4 and 6.
  const { rgba } = render(shape([[[0, 0], [30, 0], [30, 10], [0, 10], [0, 0]]]), { offsetX: 5.5, offsetY: 5.5 });
  const row = Array.from({ length: 30 }, (_, i) => pixel(rgba, 6 + i, 5));
  // White at 0.95 over black at 0.55: alpha 0.9775, straight white 0.95 / 0.9775.
  const white = [248, 248, 248, 249];
  const black = [0, 0, 0, 140]; // 0.55 of black
  const kinds = row.map((p) => (p.join() === white.join() ? 'W' : p.join() === black.join() ? 'B' : '?')).join('');
  // The first dash runs from x = 5.5 to 11.5: pixels 6 to 10 wholly, then
  // 4 off, 6 on, and so on; pixels at a dash end are partly white.
  assert.match(kinds, /^W{5}\?B{3}\?W{5}\?B{3}\?W{5}\?/, kinds);
  for (const y of [4, 6]) assert.ok(pixel(rgba, 20, y)[3] > 0 && pixel(rgba, 20, y)[3] < 140, `row ${y} along the line`);
  for (const y of [3, 7]) assert.equal(pixel(rgba, 20, y)[3], 0, `row ${y} beside the line`);
  assert.equal(pixel(rgba, 20, 10)[3], 0, 'inside the rectangle');
  // The right edge, the bottom and the left edge are drawn too.
  for (const [x, y] of [[35, 10], [20, 15], [5, 10]]) assert.ok(pixel(rgba, x, y)[3] > 0, `${x}, ${y}`);
});

test('every polyline starts with a dash at its first point; polylines of fewer than 2 points are not drawn', () => {
  const square = (x, y) => [[x, y], [x + 14, y], [x + 14, y + 8], [x, y + 8], [x, y]];
  const { rgba } = render(shape([square(0, 0), [[40, 2]], square(20, 4)]), { offsetX: 2.5, offsetY: 2.5 });
  for (const [x, y] of [[3, 2], [23, 6]]) assert.deepEqual(pixel(rgba, x, y), [248, 248, 248, 249], `the start at ${x}, ${y}`);
  assert.equal(pixel(rgba, 42, 4)[3], 0, 'the one-point polyline');
});

test('an outline drawn a polyline at a time ends up as drawn in one go', () => {
  const lines = [];
  for (let k = 0; k < 300; k++) {
    const x = (k * 7) % 40;
    const y = (k * 5) % 16;
    lines.push([[x, y], [x + 5, y + 1], [x + 6, y + 6], [x + 1, y + 5], [x, y]]);
  }
  const outline = shape(lines);
  const whole = render(outline, { offsetX: 0.3, offsetY: 0.7 });
  const sliced = render(outline, { offsetX: 0.3, offsetY: 0.7, slices: true });
  assert.ok(sliced.runs >= 3, `drawn over ${sliced.runs} slices`);
  assert.deepEqual(sliced.rgba, whole.rgba);
});

test('specks much smaller than a pixel are drawn as dots; what lies off the pixels is not drawn', () => {
  // A ring of 2 × 2 document pixels at a twentieth of their size.
  const ring = [[0, 0], [1, 0], [2, 0], [2, 1], [2, 2], [1, 2], [0, 2], [0, 1], [0, 0]];
  const { rgba } = render(shape([ring.map(([x, y]) => [x + 200, y + 200]), ring]), { scale: 0.05, offsetX: 10.45, offsetY: 10.45 });
  for (const [x, y] of [[10, 10], [20, 20]]) {
    assert.deepEqual(pixel(rgba, x, y), [248, 248, 248, 249], `the speck at ${x}, ${y} is wholly under the first dash`);
  }
  assert.ok(pixel(rgba, 11, 10)[3] > 0 && pixel(rgba, 9, 10)[3] > 0, 'its edge is anti-aliased');
  assert.deepEqual([pixel(rgba, 12, 10)[3], pixel(rgba, 11, 11)[3], pixel(rgba, 15, 10)[3]], [0, 0, 0], 'about the line width across');
  const off = render(shape([[[-100, -100], [-50, -100], [-50, -50], [-100, -100]]]));
  assert.equal(off.raster.takeDirty(), null);
  assert.ok(off.rgba.every((v) => v === 0));
});
