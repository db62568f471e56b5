import test from 'node:test';
import assert from 'node:assert/strict';
import { EXR_HEADER_DAMAGED, exrHeaderProblem } from '../../web/src/files/image-size.js';

// An OpenEXR header of the attributes given ([name, type, value bytes,
// declared size (default: the value's length)]), ended as the format ends
// it, with a few bytes after it.
function exrHeader(attributes, { end = true } = {}) {
  const parts = [Buffer.from([0x76, 0x2f, 0x31, 0x01, 2, 0, 0, 0])];
  for (const [name, type, value, declared = value.length] of attributes) {
    const size = Buffer.alloc(4);
    size.writeUInt32LE(declared);
    parts.push(Buffer.from(`${name}\0${type}\0`, 'latin1'), size, value);
  }
  if (end) parts.push(Buffer.from([0]), Buffer.alloc(64));
  return new Uint8Array(Buffer.concat(parts));
}
const box = (...values) => {
  const b = Buffer.alloc(16);
  values.forEach((v, i) => b.writeInt32LE(v, i * 4));
  return b;
};
const channels = ['channels', 'chlist', Buffer.from('R\0\x02\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\0', 'latin1')];
const small = ['dataWindow', 'box2i', box(0, 0, 15, 15)];
const huge = ['dataWindow', 'box2i', box(0, 0, 16382, 16382)];
const hugeRefusal = 'The image is 16383 × 16383 pixels; the editor opens images of up to 8192 pixels on a side and 64 megapixels.';

test('the OpenEXR header is read as the loader reads it, before the loader allocates anything', () => {
  // The loader reads a box2i as 16 bytes whatever its stored size says: a
  // walk by stored sizes would step over the huge window that follows the
  // 16 bytes of a display window claiming to be longer.
  const hidden = Buffer.concat([Buffer.from('dataWindow\0box2i\0', 'latin1'), Buffer.from([16, 0, 0, 0]), box(0, 0, 16382, 16382)]);
  const lying = ['displayWindow', 'box2i', Buffer.concat([box(0, 0, 15, 15), hidden]), 16 + hidden.length];
  const cases = [
    ['one small data window', [channels, small], null],
    ['one huge data window', [channels, huge], hugeRefusal],
    ['the data window given twice (the loader keeps the last)', [channels, small, huge],
      'The OpenEXR image gives its header attribute "dataWindow" more than once.'],
    ['a box2i whose stored size is longer than its value', [channels, lying], hugeRefusal],
    ['no data window', [channels], EXR_HEADER_DAMAGED],
    ['a data window of another type', [channels, ['dataWindow', 'int', Buffer.from([1, 0, 0, 0])]], EXR_HEADER_DAMAGED],
    // The loader ends the header at a name that compares equal to 0; what
    // follows is pixel data to it, not a second window.
    ['a header the loader ends early', [channels, small, ['0', 'x', Buffer.alloc(0)], huge], null],
  ];
  for (const [label, attributes, expected] of cases) {
    assert.equal(exrHeaderProblem(exrHeader(attributes)), expected, label);
  }
});

test('an OpenEXR header that the bytes do not hold is damaged', () => {
  const whole = exrHeader([channels, small]);
  const cases = [
    ['no magic', new Uint8Array([1, 2, 3, 4, 5, 6, 7, 8, 9])],
    ['cut inside an attribute', whole.subarray(0, 40)],
    ['no end of the header', exrHeader([channels, small], { end: false })],
    ['a value that runs past the end', exrHeader([channels, ['comments', 'string', Buffer.from('abc'), 1000]])],
  ];
  for (const [label, bytes] of cases) assert.equal(exrHeaderProblem(bytes), EXR_HEADER_DAMAGED, label);
});
