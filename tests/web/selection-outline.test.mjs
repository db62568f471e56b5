// The outline tracer and the simplifier in typed arrays against the first
// versions kept in support/selection-reference.mjs: the same contours and
// the same polylines after thinning, on a table of small masks, on random
// ones and on a large fragmented region; and the wand's whole pixel work
// (region, mask, outline) against the same steps done with the first fill
// and tracer and the core's mask operations. (The region fill itself is
// checked against a plain flood fill in selection-geometry.test.mjs.)
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { decodePacket, defaultResponse, installFakeCore } from './support/fake-core-xhr.mjs';
import * as reference from './support/selection-reference.mjs';
import { contourRecords, simplifyContours, traceContours } from '../../web/src/selection/contours.js';
import { SelectionOutline, selectionOutline } from '../../web/src/selection/selection-outline.js';
import { intersectSelections, regionSelection, wandSelection } from '../../web/src/selection/wand-selection.js';

const core = installFakeCore();
const { normalizeSelection } = await import('../../web/src/selection/selection-masks.js');

function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// A w × h mask from rows of '#' (set) and '.' (empty).
function maskOf(rows) {
  const data = new Uint8Array(rows.length * rows[0].length);
  rows.forEach((row, y) => [...row].forEach((c, x) => { data[y * row.length + x] = c === '#' ? 1 : 0; }));
  return data;
}

function randomMask(next, w, h, density) {
  return Uint8Array.from({ length: w * h }, () => (next() < density ? 1 : 0));
}

const whole = (w, h) => ({ minX: 0, minY: 0, maxX: w - 1, maxY: h - 1 });

// Traced and thinned by both versions, compared as records.
function assertSameContours(data, width, height, bounds, name) {
  const mask = { data, width, height, bounds };
  const traced = traceContours(mask);
  assert.deepEqual(contourRecords(traced), reference.traceContours(mask), `${name}: traced`);
  assert.deepEqual(contourRecords(simplifyContours(traced, 1, 30)),
    reference.simplifyContours(reference.traceContours(mask), 1, 30), `${name}: thinned`);
}

const MASKS = [
  ['one pixel', ['#']],
  ['a lone pixel inside', ['...', '.#.', '...']],
  ['the whole canvas', ['####', '####', '####']],
  ['a ring', ['###', '#.#', '###']],
  ['diagonal touches', ['#..#', '.##.', '.##.', '#..#']],
  ['a diagonal chain', ['#...', '.#..', '..#.', '...#']],
  ['pixels touching at a corner around a hole', ['.#.', '#.#', '.#.']],
  ['holes side by side', ['#######', '#.#.#.#', '#######']],
  ['a hole touching the outer edge at a corner', ['####', '#..#', '#.##', '###.']],
  ['nested rings', ['#######', '#.....#', '#.###.#', '#.#.#.#', '#.###.#', '#.....#', '#######']],
  ['a one-pixel line', ['#########']],
  ['a column', ['#', '#', '#', '#']],
  ['a checkerboard', ['#.#.#', '.#.#.', '#.#.#', '.#.#.']],
  ['an empty mask', ['...', '...']],
  ['a spiral', ['#######', '......#', '#####.#', '#...#.#', '#.###.#', '#.....#', '#######']],
];

describe('contours against the first tracer and simplifier', () => {
  test('a table of small masks: holes, diagonal touches, one pixel, the whole canvas', () => {
    for (const [name, rows] of MASKS) {
      const w = rows[0].length;
      const h = rows.length;
      assertSameContours(maskOf(rows), w, h, whole(w, h), name);
      const selection = { x: 3, y: 5, w, h, mask: maskOf(rows) };
      assert.deepEqual(selectionOutline(selection).polylines(), reference.selectionOutline(selection), `${name}: outline`);
    }
  });

  test('random masks of every density, with bounds inside the mask and bytes other than 1', () => {
    const next = random(2024);
    for (let n = 0; n < 600; n++) {
      const w = 1 + Math.floor(next() * 24);
      const h = 1 + Math.floor(next() * 24);
      const data = randomMask(next, w, h, next());
      // Bytes of 2 and 255 count as empty.
      for (let i = 0; i < data.length; i++) if (next() < 0.05) data[i] = next() < 0.5 ? 2 : 255;
      assertSameContours(data, w, h, whole(w, h), `mask ${n} (${w} × ${h})`);
      const minX = Math.floor(next() * w);
      const minY = Math.floor(next() * h);
      const bounds = { minX, minY, maxX: minX + Math.floor(next() * (w - minX)), maxY: minY + Math.floor(next() * (h - minY)) };
      assertSameContours(data, w, h, bounds, `mask ${n} within ${JSON.stringify(bounds)}`);
    }
  });

  test('blobs with long edges, where the thinning keeps few points', () => {
    const next = random(77);
    for (let n = 0; n < 40; n++) {
      const w = 40 + Math.floor(next() * 60);
      const h = 40 + Math.floor(next() * 60);
      const cx = w / 2;
      const cy = h / 2;
      const wobble = 2 + next() * 8;
      const data = new Uint8Array(w * h);
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const angle = Math.atan2(y - cy, x - cx);
          const r = Math.min(cx, cy) * 0.7 + wobble * Math.sin(angle * 7) + (next() < 0.02 ? 3 : 0);
          data[y * w + x] = Math.hypot(x - cx, y - cy) < r && next() > 0.01 ? 1 : 0;
        }
      }
      assertSameContours(data, w, h, whole(w, h), `blob ${n}`);
    }
  });
});

// Straight RGBA of a w × h image with a value per channel from v(x, y, c).
function image(w, h, v) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      for (let c = 0; c < 3; c++) data[(y * w + x) * 4 + c] = v(x, y, c);
      data[(y * w + x) * 4 + 3] = 255;
    }
  }
  return { data, width: w, height: h };
}

// The core's crop_mask and intersect_masks, written out plainly.
function cropPlain(data, srcW, x, y, w, h) {
  const out = new Uint8Array(w * h);
  for (let r = 0; r < h; r++) for (let c = 0; c < w; c++) out[r * w + c] = data[(y + r) * srcW + x + c];
  return out;
}

function intersectPlain(a, b) {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const w = Math.min(a.x + a.w, b.x + b.w) - x;
  const h = Math.min(a.y + a.h, b.y + b.h) - y;
  if (w <= 0 || h <= 0) return null;
  const mask = new Uint8Array(w * h);
  const inside = (s, px, py) => !s.mask || s.mask[(py - s.y) * s.w + (px - s.x)] !== 0;
  for (let r = 0; r < h; r++) for (let c = 0; c < w; c++) mask[r * w + c] = inside(a, x + c, y + r) && inside(b, x + c, y + r) ? 1 : 0;
  return mask.some((v) => v) ? { x, y, w, h, mask } : null;
}

// The wand's steps with the first fill and tracer and the plain mask
// operations.
function wandPlain(job) {
  const region = reference.floodFill(job, job.px, job.py, job.tolerance);
  const { minX, minY, maxX, maxY } = region.bounds;
  let selection = { x: minX, y: minY, w: maxX - minX + 1, h: maxY - minY + 1 };
  selection.mask = cropPlain(region.data, job.width, minX, minY, selection.w, selection.h);
  if (job.constraint) {
    selection = intersectPlain(selection, job.constraint);
    if (!selection) return { empty: 'constraint' };
  }
  return { selection, outline: reference.selectionOutline(selection) };
}

describe('the wand\'s pixel work', () => {
  test('random pictures with and without a constraining selection match the plain steps', () => {
    const next = random(4242);
    const outcomes = new Set();
    for (let n = 0; n < 300; n++) {
      const w = 2 + Math.floor(next() * 24);
      const h = 2 + Math.floor(next() * 24);
      const picture = image(w, h, () => (next() < 0.6 ? 200 : Math.floor(next() * 256)));
      const px = Math.floor(next() * w);
      const py = Math.floor(next() * h);
      let constraint = null;
      if (next() < 0.7) {
        const cw = 1 + Math.floor(next() * w);
        const ch = 1 + Math.floor(next() * h);
        constraint = { x: Math.floor(next() * (w - cw + 1)), y: Math.floor(next() * (h - ch + 1)), w: cw, h: ch, mask: null };
        if (next() < 0.6) constraint.mask = randomMask(next, cw, ch, 0.3 + next() * 0.7);
      }
      const job = { ...picture, px, py, tolerance: Math.floor(next() * 100), constraint };
      const expected = wandPlain(job);
      const got = wandSelection(job);
      if (expected.empty) {
        assert.deepEqual(got, expected, `picture ${n}`);
        outcomes.add('outside');
        continue;
      }
      assert.deepEqual(got.selection, expected.selection, `picture ${n}: the selection`);
      const outline = new SelectionOutline(got.outline, got.selection.x, got.selection.y);
      assert.deepEqual(outline.polylines(), expected.outline, `picture ${n}: the outline`);
      outcomes.add(constraint ? 'constrained' : 'whole');
    }
    assert.deepEqual([...outcomes].sort(), ['constrained', 'outside', 'whole'], 'every outcome was met');
  });

  test('region and intersection edge cases', () => {
    const region = { data: Uint8Array.of(0, 0, 0, 0, 1, 1, 0, 1, 0), width: 3, height: 3, bounds: { minX: 1, minY: 1, maxX: 2, maxY: 2 } };
    assert.deepEqual(regionSelection(region), { x: 1, y: 1, w: 2, h: 2, mask: Uint8Array.of(1, 1, 1, 0) });
    assert.equal(regionSelection({ ...region, bounds: { minX: 4, minY: 4, maxX: -1, maxY: -1 } }), null);
    const a = { x: 0, y: 0, w: 2, h: 2, mask: Uint8Array.of(1, 0, 0, 1) };
    const cases = [
      ['disjoint rectangles', a, { x: 2, y: 0, w: 2, h: 2, mask: null }, null],
      ['overlap with no common pixel', a, { x: 0, y: 0, w: 2, h: 2, mask: Uint8Array.of(0, 1, 1, 0) }, null],
      ['an unmasked rectangle keeps the mask', a, { x: -5, y: -5, w: 20, h: 20, mask: null }, a],
      ['a shifted overlap', a, { x: 1, y: 1, w: 3, h: 3, mask: null }, { x: 1, y: 1, w: 1, h: 1, mask: Uint8Array.of(1) }],
      ['non-zero bytes count as set', { ...a, mask: Uint8Array.of(7, 0, 0, 255) }, { x: 0, y: 0, w: 2, h: 2, mask: null }, a],
    ];
    for (const [name, left, right, expected] of cases) {
      assert.deepEqual(intersectSelections(left, right), expected, name);
      assert.deepEqual(intersectPlain(left, right), expected, `${name} (plain)`);
    }
  });

  test('uniform noise at 1024² from a mid-grey pixel at tolerance 110: one region with many holes, as a plain fill finds it', () => {
    const size = 1024;
    const next = random(5);
    const picture = image(size, size, () => Math.floor(next() * 256));
    const seed = (512 * size + 512) * 4;
    picture.data.fill(128, seed, seed + 3);
    const job = { ...picture, px: 512, py: 512, tolerance: 110, constraint: null };
    const got = wandSelection(job);
    // A plain breadth-first four-connected fill.
    const expected = new Uint8Array(size * size);
    const queue = new Int32Array(size * size);
    let head = 0;
    let tail = 0;
    const near = (i) => [0, 1, 2].every((c) => Math.abs(picture.data[i * 4 + c] - 128) <= 110);
    expected[512 * size + 512] = 1;
    queue[tail++] = 512 * size + 512;
    while (head < tail) {
      const i = queue[head++];
      const x = i % size;
      for (const j of [x > 0 ? i - 1 : -1, x < size - 1 ? i + 1 : -1, i - size, i + size]) {
        if (j < 0 || j >= size * size || expected[j] || !near(j)) continue;
        expected[j] = 1;
        queue[tail++] = j;
      }
    }
    assert.deepEqual([got.selection.x, got.selection.y, got.selection.w, got.selection.h], [0, 0, size, size]);
    assert.ok(got.selection.mask.every((v, i) => v === expected[i]), 'the region is the plain fill\'s');
    // The first tracer and simplifier, compared as flat arrays.
    const lines = reference.selectionOutline(got.selection);
    assert.ok(lines.length > 50000, `a fragmented region has many contours (${lines.length})`);
    const starts = new Uint32Array(lines.length + 1);
    lines.forEach((line, k) => { starts[k + 1] = starts[k] + line.length; });
    assert.deepEqual(got.outline.starts, starts);
    assert.deepEqual(got.outline.xy, Int32Array.from(lines.flatMap((line) => line.flatMap((p) => [p.x, p.y]))));
  });
});

describe('selections installed with their outline', () => {
  test('a selection cut at the canvas edge is outlined as the first outline does the cut record', () => {
    core.respond = (packet) => {
      if (packet.op !== 'crop_mask') return defaultResponse(packet);
      const [srcW, x, y, w, h] = packet.args;
      return { status: 200, body: cropPlain(packet.buffers[0], srcW, x, y, w, h) };
    };
    const next = random(31);
    for (let n = 0; n < 60; n++) {
      const w = 2 + Math.floor(next() * 20);
      const h = 2 + Math.floor(next() * 20);
      const record = { x: Math.floor(next() * 30) - 10, y: Math.floor(next() * 30) - 10, w, h, mask: randomMask(next, w, h, 0.6), source: 'lasso' };
      const selection = normalizeSelection(record, 16, 12);
      if (!selection) continue;
      assert.deepEqual(selection.outline.polylines(), reference.selectionOutline(selection), `record ${n}`);
    }
    core.respond = defaultResponse;
  });

  test('a selection moved with its mask keeps the traced outline, shifted', () => {
    core.requests.length = 0;
    const mask = maskOf(['.##.', '####', '#..#']);
    const first = normalizeSelection({ x: 2, y: 2, w: 4, h: 3, mask, source: 'wand' }, 100, 100);
    const moved = normalizeSelection({ x: 40, y: 7, w: 4, h: 3, mask: first.mask, source: 'wand' }, 100, 100);
    assert.equal(moved.mask, first.mask, 'the installed mask is taken as it is');
    assert.equal(moved.outline.xy, first.outline.xy, 'and not traced again');
    assert.deepEqual(moved.outline.polylines(), reference.selectionOutline({ x: 40, y: 7, w: 4, h: 3, mask }));
    // The same bytes in another shape are traced afresh.
    const reshaped = normalizeSelection({ x: 0, y: 0, w: 3, h: 4, mask: first.mask, source: 'wand' }, 100, 100);
    assert.deepEqual(reshaped.outline.polylines(), reference.selectionOutline({ x: 0, y: 0, w: 3, h: 4, mask }));
    assert.equal(core.requests.filter((r) => decodePacket(r.body).op !== 'paper_size').length, 0);
  });
});
