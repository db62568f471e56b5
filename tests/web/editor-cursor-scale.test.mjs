import test from 'node:test';
import assert from 'node:assert/strict';
import {
  CURSOR_SCALE_KEY, loadCursorScale, makePanCursor, panCursorGeometry, storeCursorScale,
} from '../../web/src/app/cursor-scale.js';

const storageHolding = (text) => ({ getItem: (key) => (key === CURSOR_SCALE_KEY ? text : null) });

test('only the stored texts "1", "2" and "3" give a cursor scale; anything else is 1', () => {
  const cases = [
    [null, 1], ['1', 1], ['2', 2], ['3', 3],
    ['abc', 1], ['0', 1], ['-1', 1], ['0.3', 1], ['1e6', 1], ['Infinity', 1], ['NaN', 1],
    ['2.0', 1], [' 2', 1], ['4', 1], ['', 1],
  ];
  for (const [stored, expected] of cases) {
    assert.equal(loadCursorScale(storageHolding(stored)), expected, `stored ${JSON.stringify(stored)}`);
  }
  const unreadable = { getItem() { throw new Error('SecurityError'); } };
  assert.equal(loadCursorScale(unreadable), 1);
  assert.equal(loadCursorScale(null), 1, 'no storage at all');
});

test('the scale is stored as its decimal text; a refused write is not an error', () => {
  const written = new Map();
  storeCursorScale({ setItem: (key, value) => written.set(key, value) }, 3);
  assert.deepEqual([...written], [['oxapaint:cursor-scale', '3']]);
  assert.doesNotThrow(() => storeCursorScale({ setItem() { throw new Error('QuotaExceededError'); } }, 2));
});

// Reads the size of the SVG image and the hot spot out of a cursor value.
function parseCursor(value) {
  const match = /^url\("data:image\/svg\+xml,([^"]+)"\) (\d+) (\d+), (grab|grabbing)$/.exec(value);
  assert.ok(match, `cursor value ${value.slice(0, 80)}…`);
  const svg = decodeURIComponent(match[1]);
  const width = Number(/ width="(\d+)"/.exec(svg)[1]);
  const height = Number(/ height="(\d+)"/.exec(svg)[1]);
  return { width, height, hot: [Number(match[2]), Number(match[3])], fallback: match[4], svg };
}

test('hand cursors: side round(26 × scale), hot spot (round(15 × scale), round(13 × scale))', () => {
  const cases = [
    [1, 26, [15, 13]],
    [2, 52, [30, 26]],
    [3, 78, [45, 39]],
  ];
  for (const [scale, side, hot] of cases) {
    assert.deepEqual(panCursorGeometry(scale), { side, hotX: hot[0], hotY: hot[1] });
    for (const grabbing of [false, true]) {
      const cursor = parseCursor(makePanCursor(grabbing, scale));
      assert.deepEqual([cursor.width, cursor.height, cursor.hot], [side, side, hot]);
      assert.equal(cursor.fallback, grabbing ? 'grabbing' : 'grab');
      assert.match(cursor.svg, /viewBox="0 0 32 32"/);
      // The hot spot lies inside the image, as a cursor needs.
      assert.ok(hot[0] < side && hot[1] < side);
    }
  }
  assert.notEqual(parseCursor(makePanCursor(true, 1)).svg, parseCursor(makePanCursor(false, 1)).svg,
    'the grabbing hand differs from the open one');
});
