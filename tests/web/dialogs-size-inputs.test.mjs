import { test } from 'node:test';
import assert from 'node:assert/strict';

import { lockedSide, parseSide, readSizeInputs } from '../../web/src/dialogs/size-inputs.js';

test('a side is the floor of the whole number in the field, within 1 … 8192', () => {
  const cases = [
    ['', null], ['0', null], ['8192', 8192], ['8193', null], ['12.7', 12], ['abc', null],
    ['1e3', 1000], [' 640 ', 640], ['-5', null], ['0.5', null], ['1', 1], ['12px', null],
    ['0x10', null], ['Infinity', null], ['8192.9', 8192],
  ];
  for (const [text, side] of cases) assert.equal(parseSide(text), side, JSON.stringify(text));
});

test('readSizeInputs answers a size only when both fields hold one', () => {
  const fields = { w: { value: '1e3' }, h: { value: '704' }, bad: { value: '' } };
  const doc = { getElementById: (id) => fields[id] ?? null };
  assert.deepEqual(readSizeInputs('w', 'h', doc), { w: 1000, h: 704 });
  assert.equal(readSizeInputs('w', 'bad', doc), null);
  assert.equal(readSizeInputs('w', 'missing', doc), null);
});

test('the aspect lock keeps the canvas proportions and never gives 0', () => {
  // 1024 × 704: width 512 gives height 352, width 1 gives 0.6875 → 1.
  assert.equal(lockedSide(512, 1024, 704), 352);
  assert.equal(lockedSide(1, 1024, 704), 1);
  assert.equal(lockedSide(352, 704, 1024), 512);
});
