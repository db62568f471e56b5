import test from 'node:test';
import assert from 'node:assert/strict';
import { decodeBase64, encodeBase64 } from '../../web/src/platform/base64.js';

test('Base64 round trips every tail length and matches Node', () => {
  for (const size of [0, 1, 2, 3, 4, 5, 3 * 16384 - 1, 3 * 16384 + 1]) {
    const bytes = new Uint8Array(size).map((_, i) => (i * 37 + 11) & 255);
    const text = encodeBase64(bytes);
    assert.equal(text, Buffer.from(bytes).toString('base64'));
    assert.deepEqual(decodeBase64(text), bytes);
  }
});

test('only canonical Base64 decodes', () => {
  for (const text of ['Zg', 'Zg=', 'Zh==', 'Zm9=', 'Zm 9', 'Zm9v\n', '-_-_', 'Zm9vé===', 'Z===', '====']) {
    assert.throws(() => decodeBase64(text), /^Error: Invalid Base64: /, text);
  }
  assert.deepEqual(decodeBase64('+/+/'), new Uint8Array([0xfb, 0xff, 0xbf]));
});
