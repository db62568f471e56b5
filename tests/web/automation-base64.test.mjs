import test from 'node:test';
import assert from 'node:assert/strict';
import { bytesToBase64, base64ToBytes } from '../../web/src/automation/base64.js';

test('Base64 round trip across the 32 KiB piece boundary', () => {
  const bytes = new Uint8Array(32768 * 2 + 5).map((_, i) => (i * 131 + 7) & 255);
  const text = bytesToBase64(bytes);
  assert.equal(text, Buffer.from(bytes).toString('base64'));
  assert.deepEqual(base64ToBytes(text), bytes);
  assert.equal(bytesToBase64(new Uint8Array([255, 0])), '/wA=');
  assert.equal(bytesToBase64(new Uint8Array(0)), '');
  assert.throws(() => base64ToBytes('*'));
});
