// Taking transferred bytes of a known size as they stream in.
import assert from 'node:assert/strict';
import test from 'node:test';

import { takeBytes } from '../../web/src/platform/file-transfer.js';

// A scheme answer streamed in the given pieces.
function answerIn(pieces) {
  const requests = [];
  globalThis.fetch = async (url, init) => {
    requests.push({ url, method: init.method });
    const body = new ReadableStream({
      start(controller) {
        for (const piece of pieces) controller.enqueue(new Uint8Array(piece));
        controller.close();
      },
    });
    return new Response(body, { status: 200 });
  };
  return requests;
}

test('bytes of a known size are joined from the pieces they stream in', async (t) => {
  const saved = globalThis.fetch;
  t.after(() => { globalThis.fetch = saved; });
  const requests = answerIn([[1, 2, 3], [4], [5, 6, 7, 8]]);
  assert.deepEqual([...await takeBytes('abc', 8)], [1, 2, 3, 4, 5, 6, 7, 8]);
  assert.deepEqual(requests, [{ url: 'oxa-file://localhost/take/abc', method: 'POST' }]);
  answerIn([[1, 2], [3]]);
  assert.deepEqual([...await takeBytes('abc')], [1, 2, 3], 'without a size, whatever came');
});

test('fewer or more bytes than the size are an error', async (t) => {
  const saved = globalThis.fetch;
  t.after(() => { globalThis.fetch = saved; });
  for (const pieces of [[[1, 2, 3]], [[1, 2, 3, 4], [5]], []]) {
    answerIn(pieces);
    await assert.rejects(takeBytes('abc', 4), { message: 'The image data did not arrive. Try again.' }, JSON.stringify(pieces));
  }
});
