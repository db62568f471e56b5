// The page's side of native flat output: which target is read back, and how
// bytes are cut into parts that go up at the same time.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { flatSource } from '../../web/src/files/flat-source.js';
import { sendBytes } from '../../web/src/platform/file-transfer.js';
import { jpegQuality } from '../../web/src/platform/native-encoding.js';

test('the one shown layer is read back itself only when compositing it would change nothing', () => {
  const composite = { composited: true };
  const compositor = { composite: (layers, options) => (options.background === 'none' ? composite : null) };
  const layer = (extra = {}) => ({ visible: true, opacity: 1, blendMode: 0, previewTexture: null, target: { own: true }, ...extra });
  const cases = [
    ['one plain layer', [layer()], 'layer'],
    ['any blend mode over nothing', [layer({ blendMode: 11 })], 'layer'],
    ['a hidden layer beside it', [layer({ visible: false }), layer()], 'layer'],
    ['a layer at opacity 0 beside it', [layer(), layer({ opacity: 0 })], 'layer'],
    ['half opacity', [layer({ opacity: 0.5 })], 'composite'],
    ['an edit being previewed', [layer({ previewTexture: {} })], 'composite'],
    ['a move being previewed', [layer({ previewOffset: { x: 3, y: 0 } })], 'composite'],
    ['two shown layers', [layer(), layer()], 'composite'],
    ['nothing shown', [layer({ visible: false })], 'composite'],
  ];
  for (const [label, layers, expected] of cases) {
    const source = flatSource(compositor, layers);
    const shown = layers.find((l) => l.visible && l.opacity > 0);
    assert.equal(source, expected === 'layer' ? shown.target : composite, label);
  }
});

test('quality runs from 0 to 1 in the web view and from 0 to 100 in libjpeg', () => {
  assert.deepEqual([0, 0.005, 0.5, 0.92, 0.925, 1].map(jpegQuality), [0, 1, 50, 92, 93, 100]);
});

// A fake scheme that records every request and stores parts like the
// native side does.
function fakeScheme() {
  const requests = [];
  let underWay = 0;
  let mostAtOnce = 0;
  const reserved = new Map();
  globalThis.fetch = async (url, { body } = {}) => {
    const route = url.replace('oxa-file://localhost', '');
    requests.push({ route, bytes: body ? body.byteLength : 0 });
    underWay += 1;
    mostAtOnce = Math.max(mostAtOnce, underWay);
    await new Promise((resolve) => setTimeout(resolve, 1));
    underWay -= 1;
    let text = 'token-put';
    const reserve = /^\/reserve\/(\d+)$/.exec(route);
    const part = /^\/part\/([^/]+)\/(\d+)$/.exec(route);
    if (reserve) {
      text = 'token-parts';
      reserved.set(text, new Uint8Array(Number(reserve[1])));
    } else if (part) {
      reserved.get(part[1]).set(body, Number(part[2]));
    }
    return { ok: true, status: 200, text: async () => text };
  };
  return { requests, reserved, mostAtOnce: () => mostAtOnce };
}

test('small bytes go up in one request, large ones in parts that fill the whole reservation', async () => {
  const original = globalThis.fetch;
  try {
    let scheme = fakeScheme();
    assert.equal(await sendBytes(new Uint8Array(1000)), 'token-put');
    assert.deepEqual(scheme.requests, [{ route: '/put', bytes: 1000 }]);

    for (const size of [(4 << 20), (64 << 20) + 3, (150 << 20) + 1]) {
      scheme = fakeScheme();
      const bytes = new Uint8Array(size);
      for (let i = 0; i < size; i += 4093) bytes[i] = (i >> 12) & 255;
      // A view into a larger buffer, as a layer's read-back may be.
      const padded = new Uint8Array(size + 16);
      padded.set(bytes, 8);
      assert.equal(await sendBytes(padded.subarray(8, 8 + size)), 'token-parts');
      assert.equal(scheme.requests[0].route, `/reserve/${size}`);
      const parts = scheme.requests.slice(1);
      assert.ok(parts.length >= 8, `${size}: ${parts.length} parts`);
      assert.equal(parts.reduce((sum, p) => sum + p.bytes, 0), size);
      assert.ok(scheme.mostAtOnce() <= 8, `${size}: ${scheme.mostAtOnce()} requests at once`);
      assert.ok(Buffer.from(scheme.reserved.get('token-parts').buffer).equals(Buffer.from(bytes.buffer)), `${size}: the parts do not rebuild the bytes`);
    }
  } finally {
    globalThis.fetch = original;
  }
});
