import test from 'node:test';
import assert from 'node:assert/strict';
import { jsonSafe } from '../../web/src/automation/json-safe.js';

test('scalars, functions and errors become JSON values', () => {
  function named() {}
  const cases = [
    [undefined, null],
    [null, null],
    [true, true],
    ['text', 'text'],
    [1.5, 1.5],
    [NaN, 'NaN'],
    [-Infinity, '-Infinity'],
    [12n, '12'],
    [Symbol('s'), 'Symbol(s)'],
    [named, '[function named]'],
    [new RangeError('too far'), 'RangeError: too far'],
    [new Date(0), {}],
    [new Map([[1, 2]]), {}],
  ];
  for (const [value, expected] of cases) assert.deepEqual(jsonSafe(value), expected, String(value));
  assert.equal(jsonSafe([() => {}])[0], '[function anonymous]');
});

test('typed arrays up to 256 elements become lists, longer ones a description', () => {
  assert.equal(jsonSafe(new Uint8Array(300)), '[Uint8Array length 300]');
  assert.deepEqual(jsonSafe(new Uint8Array(256)), new Array(256).fill(0));
  assert.deepEqual(jsonSafe(new Float32Array([0.5, NaN])), [0.5, 'NaN']);
  assert.deepEqual(jsonSafe(new BigInt64Array([3n])), ['3']);
  assert.deepEqual(jsonSafe(new DataView(new Uint8Array([7, 8]).buffer)), [7, 8]);
  assert.equal(jsonSafe({ deep: new Float64Array(1000) }).deep, '[Float64Array length 1000]');
});

test('an object met twice is written once, then as [circular]', () => {
  const shared = [1, 2];
  assert.deepEqual(jsonSafe({ a: shared, b: shared }), { a: [1, 2], b: '[circular]' });
  const loop = { name: 'loop' };
  loop.self = loop;
  assert.deepEqual(jsonSafe(loop), { name: 'loop', self: '[circular]' });
});

test('lists stop at 1000 elements and nesting deeper than 6 is cut', () => {
  const long = Array.from({ length: 1500 }, (_, i) => i);
  const out = jsonSafe(long);
  assert.equal(out.length, 1000);
  assert.equal(out[999], 999);
  assert.deepEqual(jsonSafe([, 1]), [null, 1]);

  // Depth 0 is the outer object; the object at depth 7 is cut, scalars are not.
  let nested = { leaf: 'end' };
  for (let level = 6; level >= 0; level--) nested = { child: nested, level };
  let walk = jsonSafe(nested);
  for (let depth = 0; depth < 7; depth++) {
    assert.equal(walk.level, depth);
    walk = walk.child;
  }
  assert.equal(walk, '[…]');
});

test('a throwing getter reports its error instead of failing the conversion', () => {
  const value = { get broken() { throw new TypeError('no'); }, fine: 1 };
  assert.deepEqual(jsonSafe(value), { broken: 'TypeError: no', fine: 1 });
});
