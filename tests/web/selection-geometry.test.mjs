// The selection geometry that needs no GPU: hit tests, drag rectangles, the
// wand's region fill against a plain flood fill, contour tracing and
// simplification, and the helpers that ask the native core for masks.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { installFakeCore, defaultResponse } from './support/fake-core-xhr.mjs';
import { floodFill } from '../../web/src/selection/region-fill.js';
import { contourRecords, simplifyContours, traceContours } from '../../web/src/selection/contours.js';
import {
  constrainDrag, ellipsePolygon, maskBounds, pointInSelection, rectFromPoints, selectionBadgeText,
} from '../../web/src/selection/selection-geometry.js';
import { selectionOutline } from '../../web/src/selection/selection-outline.js';

const core = installFakeCore();
const { lassoSelection, normalizeSelection } = await import('../../web/src/selection/selection-masks.js');

// A small deterministic generator, so failures can be replayed.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// Straight RGBA pixels of a w × h image whose grey value per pixel is v(x, y).
function greyImage(w, h, v) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      data[i] = data[i + 1] = data[i + 2] = v(x, y);
      data[i + 3] = 255;
    }
  }
  return { data, width: w, height: h };
}

// The plain four-connected flood fill the wand must agree with.
function referenceFill({ data, width, height }, px, py, tolerance) {
  const out = new Uint8Array(width * height);
  const s = (py * width + px) * 4;
  const near = (i) => [0, 1, 2].every((c) => Math.abs(data[i * 4 + c] - data[s + c]) <= tolerance);
  const stack = [[px, py]];
  out[py * width + px] = 1;
  while (stack.length) {
    const [x, y] = stack.pop();
    for (const [nx, ny] of [[x + 1, y], [x - 1, y], [x, y + 1], [x, y - 1]]) {
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      const i = ny * width + nx;
      if (!out[i] && near(i)) {
        out[i] = 1;
        stack.push([nx, ny]);
      }
    }
  }
  return out;
}

function boundsOf(data, width) {
  let minX = Infinity, minY = Infinity, maxX = -1, maxY = -1;
  data.forEach((v, i) => {
    if (!v) return;
    const x = i % width;
    const y = Math.floor(i / width);
    minX = Math.min(minX, x); maxX = Math.max(maxX, x);
    minY = Math.min(minY, y); maxY = Math.max(maxY, y);
  });
  return { minX, minY, maxX, maxY };
}

describe('wand region fill', () => {
  test('fills the whole four-connected region where pixels connect only above the seed', () => {
    const cases = [
      ['uniform 3 × 3 from its centre', greyImage(3, 3, () => 9), 1, 1, 9],
      // A three-wide vertical bar seeded in its middle column, mid-height.
      ['a vertical bar', greyImage(5, 6, (x) => (x >= 1 && x <= 3 ? 200 : 0)), 2, 3, 18],
      // A U shape: the left arm reaches the seed's row only through the bottom.
      ['a U shape', greyImage(5, 4, (x, y) => (x === 2 && y < 3 ? 0 : 100)), 0, 0, 17],
    ];
    for (const [name, image, px, py, count] of cases) {
      const region = floodFill(image, px, py, 0);
      assert.equal(region.data.reduce((a, b) => a + b, 0), count, name);
      assert.deepEqual(region.data, referenceFill(image, px, py, 0), name);
    }
  });

  test('matches a four-connected flood fill with exact bounds on random images', () => {
    const next = random(7);
    for (let n = 0; n < 400; n++) {
      const w = 1 + Math.floor(next() * 12);
      const h = 1 + Math.floor(next() * 12);
      const levels = 2 + Math.floor(next() * 3);
      const image = greyImage(w, h, () => Math.floor(next() * levels) * 40);
      const px = Math.floor(next() * w);
      const py = Math.floor(next() * h);
      const tolerance = Math.floor(next() * 60);
      const region = floodFill(image, px, py, tolerance);
      const expected = referenceFill(image, px, py, tolerance);
      assert.deepEqual(region.data, expected, `image ${n} (${w} × ${h}) at ${px}, ${py}`);
      assert.deepEqual(region.bounds, boundsOf(expected, w), `bounds of image ${n}`);
      assert.equal(region.width, w);
      assert.equal(region.height, h);
    }
  });

  test('compares red, green and blue within the tolerance and ignores alpha', () => {
    const data = new Uint8ClampedArray([
      10, 20, 30, 255, 12, 22, 32, 0, 13, 20, 30, 255, 0, 0, 0, 0,
    ]);
    const image = { data, width: 4, height: 1 };
    assert.deepEqual([...floodFill(image, 0, 0, 2).data], [1, 1, 0, 0]);
    assert.deepEqual([...floodFill(image, 0, 0, 3).data], [1, 1, 1, 0]);
    // A transparent pixel reads as black and joins black.
    const black = { data: new Uint8ClampedArray([0, 0, 0, 255, 0, 0, 0, 0]), width: 2, height: 1 };
    assert.deepEqual([...floodFill(black, 0, 0, 0).data], [1, 1]);
  });
});

// A w × h mask from rows of '#' (set) and '.' (empty).
function maskOf(rows) {
  const h = rows.length;
  const w = rows[0].length;
  const data = new Uint8Array(w * h);
  rows.forEach((row, y) => [...row].forEach((c, x) => { data[y * w + x] = c === '#' ? 1 : 0; }));
  return { data, width: w, height: h, bounds: { minX: 0, minY: 0, maxX: w - 1, maxY: h - 1 } };
}

const pts = (list) => list.map(([x, y]) => ({ x, y }));

// A contour set of the given records ({inner, points}), points as doubles.
function contourSet(records) {
  const starts = new Uint32Array(records.length + 1);
  records.forEach((r, k) => { starts[k + 1] = starts[k] + r.points.length; });
  const xy = new Float64Array(starts[records.length] * 2);
  records.flatMap((r) => r.points).forEach((p, i) => { xy[2 * i] = p.x; xy[2 * i + 1] = p.y; });
  return { count: records.length, inner: Uint8Array.from(records, (r) => (r.inner ? 1 : 0)), starts, xy };
}

describe('contour tracing', () => {
  test('traces outer edges and holes through the boundary pixels', () => {
    const cases = [
      ['a 2 × 2 block', ['##', '##'], [{ inner: false, points: pts([[0, 0], [1, 0], [1, 1], [0, 1], [0, 0]]) }]],
      ['a lone pixel', ['...', '.#.', '...'], []],
      ['a ring', ['###', '#.#', '###'], [
        { inner: false, points: pts([[0, 0], [1, 0], [2, 0], [2, 1], [2, 2], [1, 2], [0, 2], [0, 1], [0, 0]]) },
        { inner: true, points: pts([[1, 0], [0, 1], [1, 2], [2, 1], [1, 0]]) },
      ]],
    ];
    for (const [name, rows, expected] of cases) {
      const contours = contourRecords(traceContours(maskOf(rows)));
      assert.deepEqual(contours.map(({ inner, points }) => ({ inner, points })), expected, name);
      contours.forEach((c, i) => assert.equal(c.label, i + 1, name));
    }
  });

  test('only bytes equal to 1 count, and positions follow the bounds', () => {
    const data = new Uint8Array([0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 2]);
    const [contour, ...rest] = contourRecords(traceContours({ data, width: 4, height: 4, bounds: { minX: 1, minY: 1, maxX: 2, maxY: 2 } }));
    assert.deepEqual(rest, []);
    assert.deepEqual(contour.points, pts([[1, 1], [2, 1], [2, 2], [1, 2], [1, 1]]));
  });

  test('every contour of a random mask is closed and walks set boundary pixels in 8-steps', () => {
    const next = random(11);
    for (let n = 0; n < 60; n++) {
      const w = 2 + Math.floor(next() * 20);
      const h = 2 + Math.floor(next() * 20);
      const mask = maskOf(Array.from({ length: h }, () => Array.from({ length: w }, () => (next() < 0.55 ? '#' : '.')).join('')));
      const set = (x, y) => x >= 0 && y >= 0 && x < w && y < h && mask.data[y * w + x] === 1;
      for (const { points, inner } of contourRecords(traceContours(mask))) {
        assert.ok(points.length >= 3, `mask ${n}: a traced contour has at least two steps`);
        assert.deepEqual(points.at(-1), points[0], `mask ${n}: closed`);
        points.forEach((p, i) => {
          assert.ok(set(p.x, p.y), `mask ${n}: point ${i} is set`);
          const empty4 = [[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => !set(p.x + dx, p.y + dy));
          const empty8 = [[1, 1], [-1, 1], [1, -1], [-1, -1]].some(([dx, dy]) => !set(p.x + dx, p.y + dy));
          assert.ok(empty4 || empty8, `mask ${n}: point ${i} lies on the boundary`);
          if (i > 0) {
            const q = points[i - 1];
            assert.ok(Math.max(Math.abs(p.x - q.x), Math.abs(p.y - q.y)) === 1, `mask ${n}: an 8-neighbour step (${inner})`);
          }
        });
      }
    }
  });
});

// Distance from p to the segment a–b, for checking the simplifier.
function toSegment(p, a, b) {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const len = dx * dx + dy * dy;
  const t = len === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len));
  return Math.hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

describe('contour simplification', () => {
  test('a closed contour keeps its shape: the first range has coinciding ends', () => {
    // A 20 × 12 block traces into a closed contour of 61 points.
    const traced = traceContours(maskOf(Array.from({ length: 12 }, () => '#'.repeat(20))));
    const [contour] = contourRecords(traced);
    const [simple] = contourRecords(simplifyContours(traced, 1, 30));
    assert.equal(simple.initialCount, contour.points.length);
    assert.deepEqual(simple.points, pts([[0, 0], [19, 0], [19, 11], [0, 11], [0, 0]]));
    assert.equal(simple.inner, false);
    assert.equal(simple.label, 1);
  });

  test('short contours stay, long ones stay within the tolerance of every traced point', () => {
    const short = { inner: true, label: 1, points: pts([[0, 0], [5, 1], [9, 0], [0, 0]]) };
    assert.deepEqual(contourRecords(simplifyContours(contourSet([short]), 1, 30)), [{ ...short, initialCount: 4 }]);
    const next = random(5);
    for (let n = 0; n < 40; n++) {
      const rows = Array.from({ length: 30 }, (_, y) => Array.from({ length: 30 }, (_, x) =>
        (Math.hypot(x - 15, y - 15) < 9 + 5 * next() ? '#' : '.')).join(''));
      for (const contour of contourRecords(simplifyContours(traceContours(maskOf(rows)), 1, 30))) {
        if (contour.initialCount < 30) continue;
        assert.ok(contour.points.length >= 4 && contour.points.length < contour.initialCount, `mask ${n}`);
        assert.deepEqual(contour.points.at(-1), contour.points[0]);
      }
    }
    // Douglas–Peucker on an open zig-zag: every dropped point within 1 of the kept polyline.
    const zig = pts(Array.from({ length: 40 }, (_, i) => [i, (i % 7) * 0.4 + (i > 20 ? 6 : 0)]));
    const [kept] = contourRecords(simplifyContours(contourSet([{ inner: false, points: zig }]), 1, 30));
    for (const p of zig) {
      const d = Math.min(...kept.points.slice(1).map((b, i) => toSegment(p, kept.points[i], b)));
      assert.ok(d <= 1 + 1e-9, `point ${p.x}, ${p.y} lies ${d} from the simplified line`);
    }
  });
});

describe('selection geometry', () => {
  test('rectFromPoints rounds corners and sizes on their own, halves upwards', () => {
    const cases = [
      [[10.4, 10.6, 20.2, 30.5], { x: 10, y: 11, w: 10, h: 20, mask: null }],
      [[20.2, 30.5, 10.4, 10.6], { x: 10, y: 11, w: 10, h: 20, mask: null }],
      [[-2.5, 0, 0, 3], { x: -2, y: 0, w: 3, h: 3, mask: null }],
      [[5, 5, 5.4, 9], null],
      [[5, 5, 9, 5], null],
      [[0, 0, 0.5, 0.5], { x: 0, y: 0, w: 1, h: 1, mask: null }],
    ];
    for (const [args, expected] of cases) assert.deepEqual(rectFromPoints(...args), expected, args.join(', '));
  });

  test('Shift makes the drag square, each component keeping its sign', () => {
    const start = { x: 10, y: 10 };
    const cases = [
      [{ x: 30, y: 15 }, false, { x: 30, y: 15 }],
      [{ x: 30, y: 15 }, true, { x: 30, y: 30 }],
      [{ x: -10, y: 15 }, true, { x: -10, y: 30 }],
      [{ x: 4, y: -20 }, true, { x: -20, y: -20 }],
      [{ x: 10, y: 3 }, true, { x: 17, y: 3 }],
    ];
    for (const [end, shift, expected] of cases) assert.deepEqual(constrainDrag(start, end, shift), expected, JSON.stringify(end));
  });

  test('pointInSelection: everywhere without a selection, mask bytes equal to 1 with one', () => {
    const masked = { x: 5, y: 5, w: 2, h: 2, mask: Uint8Array.from([1, 0, 2, 1]) };
    const cases = [
      [null, -100, 4000, true],
      [{ x: 5, y: 5, w: 2, h: 2, mask: null }, 6, 6, true],
      [{ x: 5, y: 5, w: 2, h: 2, mask: null }, 7, 6, false],
      [{ x: 5, y: 5, w: 2, h: 2, mask: null }, 4, 5, false],
      [masked, 5, 5, true],
      [masked, 6, 5, false],
      [masked, 5, 6, false],
      [masked, 6, 6, true],
    ];
    for (const [selection, x, y, expected] of cases) assert.equal(pointInSelection(selection, x, y), expected, `${x}, ${y}`);
  });

  test('maskBounds finds the set bytes or none', () => {
    assert.deepEqual(maskBounds({ x: 3, y: 4, w: 5, h: 6, mask: null }), { x: 3, y: 4, w: 5, h: 6 });
    const mask = new Uint8Array(20);
    assert.equal(maskBounds({ x: 0, y: 0, w: 5, h: 4, mask }), null);
    mask[1 * 5 + 3] = 1;
    mask[2 * 5 + 1] = 1;
    assert.deepEqual(maskBounds({ x: 10, y: 20, w: 5, h: 4, mask }), { x: 11, y: 21, w: 3, h: 2 });
  });

  test('the outline runs along the rectangle, or a pixel short through a full mask', () => {
    const lines = (selection) => selectionOutline(selection).polylines();
    assert.deepEqual(lines({ x: 2, y: 3, w: 4, h: 2, mask: null }), [pts([[2, 3], [6, 3], [6, 5], [2, 5], [2, 3]])]);
    assert.deepEqual(lines({ x: 2, y: 3, w: 4, h: 2, mask: new Uint8Array(8).fill(1) }),
      [pts([[2, 3], [3, 3], [4, 3], [5, 3], [5, 4], [4, 4], [3, 4], [2, 4], [2, 3]])]);
    assert.deepEqual(lines({ x: 0, y: 0, w: 1, h: 1, mask: Uint8Array.of(1) }), []);
  });

  test('an ellipse becomes a polygon of 32 to 512 points', () => {
    const cases = [[100, 50, 118], [4, 4, 32], [4000, 3000, 512], [20, 20, 32], [30, 20, 40]];
    for (const [w, h, n] of cases) {
      const polygon = ellipsePolygon(10, 20, w, h);
      assert.equal(polygon.length, n, `${w} × ${h}`);
      assert.deepEqual(polygon[0], { x: 10 + w, y: 20 + h / 2 });
      for (const p of polygon) assert.ok(Math.abs(((p.x - 10 - w / 2) / (w / 2)) ** 2 + ((p.y - 20 - h / 2) / (h / 2)) ** 2 - 1) < 1e-9);
    }
  });

  test('the badge names the kind and the size', () => {
    const cases = [
      [null, 'No selection'],
      [{ w: 200, h: 100, source: 'rect' }, 'Rect 200×100'],
      [{ w: 3, h: 4, source: 'lasso' }, 'Lasso 3×4'],
      [{ w: 1, h: 1, source: 'wand' }, 'Wand 1×1'],
      [{ w: 7, h: 8, source: null }, 'Selection 7×8'],
    ];
    for (const [selection, text] of cases) assert.equal(selectionBadgeText(selection), text);
  });
});

describe('selections through the core', () => {
  test('a lasso straying far off the canvas asks the core only for the canvas', () => {
    core.requests.length = 0;
    core.respond = (packet) => (packet.op === 'polygon_mask'
      ? { status: 200, body: new Uint8Array(packet.args[2] * packet.args[3]).fill(1) }
      : defaultResponse(packet));
    const points = pts([[-50000, -40000], [60000, -40000], [60000, 50000], [-50000, 50000]]);
    const lasso = lassoSelection(points, 8192, 8192);
    assert.deepEqual(core.requests.map((r) => [r.packet.op, r.packet.args]), [['polygon_mask', [0, 0, 8192, 8192]]]);
    assert.deepEqual([lasso.x, lasso.y, lasso.w, lasso.h], [0, 0, 8192, 8192]);
    // Inside the canvas the box is the points' own.
    core.requests.length = 0;
    lassoSelection(pts([[10.5, 20.2], [30.1, 21], [12, 40.7]]), 8192, 8192);
    assert.deepEqual(core.requests[0].packet.args, [10, 20, 21, 21]);
    // On one integer row, or entirely off the canvas, there is nothing to ask.
    core.requests.length = 0;
    assert.equal(lassoSelection(pts([[1, 5], [9, 5], [4, 5]]), 100, 100), null);
    assert.equal(lassoSelection(pts([[-30, 5], [-9, 5], [-4, 25]]), 100, 100), null);
    assert.equal(lassoSelection(pts([[1, 5], [9, 7]]), 100, 100), null);
    assert.equal(core.requests.length, 0);
    core.respond = defaultResponse;
  });

  test('normalizeSelection makes mask bytes 0 or 1 and outlines what is inside', () => {
    core.requests.length = 0;
    const selection = normalizeSelection({ x: 1, y: 1, w: 2, h: 2, mask: Uint8Array.from([0, 2, 255, 1]), source: 'wand' }, 10, 10);
    assert.deepEqual([...selection.mask], [0, 1, 1, 1]);
    assert.equal(selection.source, 'wand');
    assert.equal(selection.outline.count, 1);
    assert.equal(core.requests.length, 0, 'nothing was cut, so the core is not asked');
    const cases = [
      [{ x: -5, y: -5, w: 30, h: 30, mask: null }, { x: 0, y: 0, w: 10, h: 10, mask: null, source: null }],
      [{ x: 10, y: 0, w: 3, h: 3, mask: null, source: 'rect' }, null],
      [{ x: 2, y: 3, w: 0, h: 3, mask: null }, null],
      [{ x: 2, y: 3, w: NaN, h: 3, mask: null }, null],
    ];
    for (const [record, expected] of cases) {
      const result = normalizeSelection(record, 10, 10);
      if (expected === null) assert.equal(result, null, JSON.stringify(record));
      else {
        const { outline, ...rest } = result;
        assert.deepEqual(rest, expected);
        assert.deepEqual(outline.polylines(), selectionOutline(result).polylines());
      }
    }
    assert.throws(() => normalizeSelection({ x: 0, y: 0, w: 2, h: 2, mask: new Uint8Array(3) }, 10, 10), /needs 4 bytes/);
  });
});
