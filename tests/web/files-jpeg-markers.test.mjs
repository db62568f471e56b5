import test from 'node:test';
import assert from 'node:assert/strict';
import { isJpegWithoutColourProfile } from '../../web/src/files/jpeg-markers.js';

// A segment: marker, then its length (which counts itself) and payload.
const segment = (marker, payload) => {
  const length = payload.length + 2;
  return Buffer.concat([Buffer.from([0xff, marker, length >> 8, length & 0xff]), Buffer.from(payload)]);
};
const SOI = Buffer.from([0xff, 0xd8]);
const JFIF = segment(0xe0, Buffer.from('JFIF\0\x01\x01\0\0\x01\0\x01\0\0', 'latin1'));
const ICC = segment(0xe2, Buffer.concat([Buffer.from('ICC_PROFILE\0\x01\x01', 'latin1'), Buffer.alloc(40)]));
const OTHER_APP2 = segment(0xe2, Buffer.from('FPXR\0\0\0\0', 'latin1'));
const BIG_EXIF = segment(0xe1, Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), Buffer.alloc(65000, 0xff)]));
const QUANT = segment(0xdb, Buffer.alloc(65));
const SCAN = Buffer.concat([segment(0xda, Buffer.from([1, 1, 0, 0, 63, 0])), Buffer.from([0x12, 0xff, 0x00, 0x34])]);
const jpeg = (...parts) => new Uint8Array(Buffer.concat(parts));

test('a JPEG counts as free of a colour profile only when it reaches its scan without one', () => {
  const cases = [
    ['plain', jpeg(SOI, JFIF, QUANT, SCAN), true],
    ['a colour profile', jpeg(SOI, JFIF, ICC, QUANT, SCAN), false],
    ['a colour profile after a 64 KiB EXIF block', jpeg(SOI, BIG_EXIF, ICC, QUANT, SCAN), false],
    ['another APP2 segment', jpeg(SOI, OTHER_APP2, QUANT, SCAN), true],
    ['fill bytes between segments', jpeg(SOI, Buffer.from([0xff, 0xff]), JFIF, QUANT, SCAN), true],
    ['a profile in the scan data is image data', jpeg(SOI, QUANT, SCAN, ICC), true],
    ['bytes that end before the scan', jpeg(SOI, JFIF, QUANT).subarray(0, 30), false],
    ['bytes cut inside a segment length', jpeg(SOI, Buffer.from([0xff, 0xe0, 0x00])), false],
    ['a PNG', new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), false],
    ['garbage where a marker belongs', jpeg(SOI, Buffer.from([0x00, 0x11]), SCAN), false],
  ];
  for (const [name, bytes, expected] of cases) assert.equal(isJpegWithoutColourProfile(bytes), expected, name);
});
