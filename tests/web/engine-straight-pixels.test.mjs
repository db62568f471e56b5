import { test } from 'node:test';
import assert from 'node:assert/strict';

import { straightTopDown } from '../../web/src/engine/straight-pixels.js';

// The direct form: divide each channel, store through a clamped array.
function reference(raw, width, height) {
  const out = new Uint8ClampedArray(width * height * 4);
  for (let r = 0; r < height; r++) {
    for (let i = 0; i < width * 4; i += 4) {
      const s = (height - 1 - r) * width * 4 + i;
      const d = r * width * 4 + i;
      const a = raw[s + 3];
      if (a !== 0) for (let c = 0; c < 3; c++) out[d + c] = Math.min(255, (raw[s + c] * 255) / a);
      out[d + 3] = a;
    }
  }
  return out;
}

test('every alpha and channel value un-premultiplies as the direct division does, rows flipped', () => {
  // 256 × 256 pixels: pixel (c, a) holds channel values c, 255 − c, c / 2 at alpha a.
  const width = 256;
  const height = 256;
  const raw = new Uint8Array(width * height * 4);
  for (let a = 0; a < 256; a++) {
    for (let c = 0; c < 256; c++) {
      const p = (a * width + c) * 4;
      raw.set([c, 255 - c, c >> 1, a], p);
    }
  }
  assert.deepEqual(straightTopDown(raw, width, height), reference(raw, width, height));
  // A view that does not start on a 4-byte boundary gives the same answer.
  const shifted = new Uint8Array(raw.length + 1);
  shifted.set(raw, 1);
  assert.deepEqual(straightTopDown(shifted.subarray(1), width, height), reference(raw, width, height));
});
