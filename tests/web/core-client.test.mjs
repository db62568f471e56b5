// The page's core client against a fake web view: packet layout, both
// response transports, errors and what each wrapper sends and returns.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';
import { NearestFilter, RGBAFormat, UnsignedByteType } from 'three';

import { decodePacket, defaultResponse, installFakeCore } from './support/fake-core-xhr.mjs';

const clientUrl = new URL('../../web/src/core/client.js', import.meta.url);

// A fresh module instance per transport, since the client learns once
// whether binary responses work.
async function loadClient(options, tag) {
  const core = installFakeCore(options);
  const client = await import(`${clientUrl}?${tag}`);
  return { core, client };
}

const everyByte = Uint8Array.from({ length: 256 }, (_, i) => i);
const text = (s) => new TextEncoder().encode(s);

for (const [name, options] of [['binary responses', { binaryResponses: true }], ['x-user-defined text', { binaryResponses: false }]]) {
  describe(`callCore over ${name}`, () => {
    let core;
    let client;
    beforeEach(async () => {
      ({ core, client } = await loadClient(options, name.replace(/\W/g, '-')));
      core.requests.length = 0;
      core.respond = defaultResponse;
    });

    test('posts one synchronous request to the core route', () => {
      client.callCore('paper_texture');
      const [request] = core.requests;
      assert.equal(request.method, 'POST');
      assert.equal(request.url, 'oxa-core://localhost/call');
      assert.equal(request.async, false);
      if (options.binaryResponses) {
        assert.equal(request.responseType, 'arraybuffer');
      } else {
        assert.equal(request.mimeType, 'text/plain; charset=x-user-defined');
      }
    });

    test('every byte value of an answer survives', () => {
      core.respond = () => ({ status: 200, body: everyByte });
      assert.deepEqual(client.callCore('paper_texture'), everyByte);
    });

    test('a refused packet throws with the status and the core text', () => {
      for (const [status, message] of [[400, 'Invalid packet size'], [403, 'Untrusted core origin'], [500, 'The native core ran out of memory']]) {
        core.respond = () => ({ status, body: text(message) });
        assert.throws(() => client.callCore('blank_rgba', [1, 1], [new Uint8Array(4)]), {
          name: 'Error',
          message: `The native core failed (${status}): ${message}`,
        });
      }
    });
  });
}

describe('callCoreAsync', () => {
  let core;
  let client;
  beforeEach(async () => {
    ({ core, client } = await loadClient({ binaryResponses: false }, 'async'));
    core.requests.length = 0;
    core.respond = defaultResponse;
  });

  test('posts the same packet with fetch, without a content type that would need a preflight', async () => {
    const pixels = Uint8Array.from([1, 2, 3, 4]);
    core.respond = () => ({ status: 200, body: Uint8Array.of(1) });
    const pending = client.callCoreAsync('blank_rgba', [1, 1], [pixels]);
    assert.ok(pending instanceof Promise);
    await pending;
    const [request] = core.requests;
    assert.deepEqual({ method: request.method, url: request.url, async: request.async, headers: request.headers },
      { method: 'POST', url: 'oxa-core://localhost/call', async: true, headers: undefined });
    assert.deepEqual(request.body, client.corePacket('blank_rgba', [1, 1], [pixels]));
  });

  test('every byte value of an answer survives, as bytes rather than text', async () => {
    core.respond = () => ({ status: 200, body: everyByte });
    const answer = await client.callCoreAsync('paper_texture');
    assert.ok(answer instanceof Uint8Array);
    assert.deepEqual(answer, everyByte);
  });

  test('a refused packet rejects with the status and the core text', async () => {
    core.respond = () => ({ status: 400, body: text('Mask length does not match dimensions') });
    await assert.rejects(client.connectedBitsAsync(new Uint8Array(3), 1, 1, 0, 0), {
      name: 'Error',
      message: 'The native core failed (400): Mask length does not match dimensions',
    });
  });

  test('encodeWebpAsync sends the pixels and answers the file bytes', async () => {
    const pixels = new Uint8Array(2 * 3 * 4).fill(7);
    core.respond = () => ({ status: 200, body: text('RIFF') });
    assert.deepEqual(await client.encodeWebpAsync(pixels, 2, 3), text('RIFF'));
    const { packet } = core.requests[0];
    assert.deepEqual({ op: packet.op, args: packet.args, buffers: packet.buffers }, { op: 'encode_webp', args: [2, 3], buffers: [pixels] });
  });

  test('connectedBitsAsync sends the size, the seed and the bits; rows are padded to words', async () => {
    const bits = new Uint8Array(client.bitMaskRowBytes(33) * 2);
    core.respond = () => ({ status: 200, body: bits });
    assert.deepEqual(await client.connectedBitsAsync(bits, 33, 2, 32, 1), bits);
    assert.deepEqual({ op: core.requests[0].packet.op, args: core.requests[0].packet.args }, { op: 'connected_bits', args: [33, 2, 32, 1] });
    assert.deepEqual([1, 32, 33, 64, 65].map(client.bitMaskRowBytes), [4, 4, 8, 8, 12]);
  });
});

describe('core packets and wrappers', () => {
  let core;
  let client;
  beforeEach(async () => {
    ({ core, client } = await loadClient({ binaryResponses: true }, 'wrappers'));
    core.requests.length = 0;
    core.respond = defaultResponse;
  });
  const sent = () => core.requests.at(-1).packet;

  test('the packet is the header length, the header in key order, then the buffers from their own memory', () => {
    const backing = Uint8Array.from([9, 9, 1, 2, 3, 9]);
    const doubles = new Float64Array([1.5]);
    client.callCore('crop_mask', [1, Number.NaN, 2.5, Infinity], [doubles, backing.subarray(2, 5), null]);
    const { body } = core.requests[0];
    const packet = decodePacket(body);
    assert.equal(packet.headerText, '{"op":"crop_mask","args":[1,null,2.5,null],"lengths":[8,3,0]}');
    assert.equal(new DataView(body.buffer).getUint32(0, true), packet.headerText.length);
    assert.deepEqual(packet.buffers, [new Uint8Array(doubles.buffer), Uint8Array.from([1, 2, 3]), new Uint8Array(0)]);
    assert.equal(packet.trailing, 0);
  });

  test('paperSize is read once, at evaluation, as a little-endian double', () => {
    assert.equal(client.paperSize, 256);
    client.callCore('paper_texture');
    assert.equal(core.requests.filter((r) => r.packet.op === 'paper_size').length, 0);
  });

  test('a failing core stops the module from loading', async () => {
    const failing = installFakeCore();
    failing.respond = () => ({ status: 403, body: text('Untrusted core origin') });
    await assert.rejects(import(`${clientUrl}?failing`), /The native core failed \(403\): Untrusted core origin/);
  });

  test('each wrapper sends its operation, arguments and buffers in order', () => {
    const mask = Uint8Array.from([1, 0, 1, 1]);
    const selection = { x: 3, y: -2, w: 2, h: 2, mask };
    const other = { x: 0, y: 0, w: 8, h: 8, mask: null };
    const pixels = new Uint8Array(16);
    const cases = [
      [() => client.paperTextureBytes(), 'paper_texture', [], []],
      [() => client.encodeWebp(pixels, 2, 2), 'encode_webp', [2, 2], [pixels]],
      [() => client.blankRgba(pixels, 2, 2), 'blank_rgba', [2, 2], [pixels]],
      [() => client.cropMask(mask, 2, 1, 0, 1, 2), 'crop_mask', [2, 1, 0, 1, 2], [mask]],
      [() => client.maskTexture(10, 8, selection), 'mask_texture', [10, 8, 3, -2, 2, 2], [mask]],
      [() => client.maskTexture(10, 8, other), 'mask_texture', [10, 8, 0, 0, 8, 8], [new Uint8Array(0)]],
      [() => client.intersectMasks(selection, other, 3, 0, 2, 1), 'intersect_masks',
        [3, 0, 2, 1, 3, -2, 2, 2, 0, 0, 8, 8], [mask, new Uint8Array(0)]],
      [() => client.polygonMask([{ x: 1, y: 2 }, { x: 3.5, y: -4 }], 5, 6, 7, 8), 'polygon_mask', [5, 6, 7, 8],
        [new Uint8Array(new Float64Array([1, 2, 3.5, -4]).buffer)]],
      [() => client.catmullRom([{ x: 1, y: 2 }]), 'catmull_rom', [16], [new Uint8Array(new Float64Array([1, 2]).buffer)]],
      [() => client.catmullRom([{ x: 1, y: 2 }], 3), 'catmull_rom', [3], [new Uint8Array(new Float64Array([1, 2]).buffer)]],
      [() => client.bucketFill(pixels, 2, 2, 1, 0, [10, 20, 30, 40], 12.5, true, null), 'bucket_fill',
        [2, 2, 1, 0, 10, 20, 30, 40, 12.5, 1, 0, 0, 0, 0, 0], [pixels, new Uint8Array(0)]],
      [() => client.bucketFill(pixels, 2, 2, 1, 0, Uint8Array.from([1, 2, 3, 4]), 0, false, selection), 'bucket_fill',
        [2, 2, 1, 0, 1, 2, 3, 4, 0, 0, 1, 3, -2, 2, 2], [pixels, mask]],
    ];
    for (const [call, op, args, buffers] of cases) {
      core.respond = (packet) => ({ status: 200, body: packet.op === 'bucket_fill' ? new Uint8Array(16) : Uint8Array.of(1) });
      call();
      assert.deepEqual({ op: sent().op, args: sent().args, buffers: sent().buffers }, { op, args, buffers }, op);
    }
  });

  test('wrappers turn answers into the values their callers use', () => {
    core.respond = () => ({ status: 200, body: Uint8Array.of(2, 0, 0) });
    assert.equal(client.blankRgba(new Uint8Array(4), 1, 1), 2);

    core.respond = () => ({ status: 200, body: new Uint8Array(0) });
    assert.equal(client.intersectMasks({ x: 0, y: 0, w: 1, h: 1, mask: null }, { x: 0, y: 0, w: 1, h: 1, mask: null }, 0, 0, 1, 1), null);

    // The erase texture is made in the page: the selection's own rectangle,
    // bottom row first, whatever its offset.
    const requests = core.requests.length;
    const erase = client.alphaBytes({ x: 40, y: -3, w: 2, h: 2, mask: Uint8Array.of(1, 0, 0, 3) });
    assert.ok(erase instanceof Uint8ClampedArray);
    assert.deepEqual([...erase], [0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0]);
    assert.deepEqual([...client.alphaBytes({ x: 0, y: 0, w: 1, h: 1, mask: null })], [0, 0, 0, 255]);
    assert.equal(core.requests.length, requests, 'no core call');

    const curve = new Float64Array([0, 0, 5, -0.625, 10, 0]);
    core.respond = () => ({ status: 200, body: new Uint8Array(curve.buffer) });
    assert.deepEqual(client.catmullRom([{ x: 0, y: 0 }, { x: 10, y: 0 }], 2), [{ x: 0, y: 0 }, { x: 5, y: -0.625 }, { x: 10, y: 0 }]);
  });

  test('selectionMaskTexture builds the mask texture in the page, as mask_texture defines it', () => {
    // mask_texture step by step: alpha 255 at each selected pixel that
    // lies on the texture, bottom row first.
    const literal = (texW, texH, { x, y, w, h, mask }) => {
      const out = new Uint8Array(texW * texH * 4);
      for (let r = 0; r < h; r++) {
        for (let c = 0; c < w; c++) {
          const X = x + c;
          const Y = y + r;
          if (X < 0 || Y < 0 || X >= texW || Y >= texH) continue;
          if (!mask || mask[r * w + c] !== 0) out[((texH - 1 - Y) * texW + X) * 4 + 3] = 255;
        }
      }
      return out;
    };
    const cases = [
      [3, 2, { x: 1, y: 0, w: 1, h: 1, mask: null }],
      [7, 5, { x: -2, y: -1, w: 4, h: 3, mask: null }],
      [7, 5, { x: 5, y: 3, w: 4, h: 4, mask: Uint8Array.of(1, 0, 2, 255, 0, 1, 1, 0, 7, 0, 0, 1, 1, 1, 1, 1) }],
      [6, 4, { x: 0, y: 0, w: 6, h: 4, mask: Uint8Array.from({ length: 24 }, (_, i) => (i * 7) % 3) }],
      [5, 5, { x: 9, y: 1, w: 2, h: 2, mask: null }],
      [5, 5, { x: 1, y: -8, w: 2, h: 2, mask: Uint8Array.of(1, 1, 1, 1) }],
    ];
    for (const [texW, texH, selection] of cases) {
      const texture = client.selectionMaskTexture({ width: texW, height: texH }, selection);
      assert.deepEqual(texture.image.data, literal(texW, texH, selection), JSON.stringify({ texW, texH, ...selection }));
      assert.deepEqual([texture.image.width, texture.image.height], [texW, texH]);
      assert.equal(texture.format, RGBAFormat);
      assert.equal(texture.type, UnsignedByteType);
      assert.equal(texture.minFilter, NearestFilter);
      assert.equal(texture.magFilter, NearestFilter);
      assert.equal(texture.flipY, false);
      assert.ok(texture.version > 0, 'marked for upload');
    }
    assert.equal(core.requests.length, 0, 'no core call');
    assert.throws(() => client.selectionMaskTexture({ width: 2, height: 2 }, { x: 0, y: 0, w: 2, h: 2, mask: new Uint8Array(3) }), RangeError);
  });

  test('bucketFill writes the answer over the pixels, and leaves them on an error', () => {
    const pixels = Uint8ClampedArray.from([1, 2, 3, 4]);
    core.respond = () => ({ status: 200, body: Uint8Array.of(9, 8, 7, 6) });
    assert.equal(client.bucketFill(pixels, 1, 1, 0, 0, [0, 0, 0, 255], 0, false, null), undefined);
    assert.deepEqual([...pixels], [9, 8, 7, 6]);
    core.respond = () => ({ status: 400, body: text('Invalid fill tolerance') });
    assert.throws(() => client.bucketFill(pixels, 1, 1, 0, 0, [0, 0, 0, 255], 300, false, null), /Invalid fill tolerance/);
    assert.deepEqual([...pixels], [9, 8, 7, 6]);
  });

  test('clipSelection cuts to the canvas and crops the mask only when needed', () => {
    const inside = { x: 1, y: 1, w: 2, h: 2, mask: Uint8Array.of(1, 1, 1, 1), source: 'lasso' };
    assert.equal(client.clipSelection(inside, 4, 4), inside);
    assert.equal(client.clipSelection(null, 4, 4), null);
    assert.equal(client.clipSelection({ x: 4, y: 0, w: 2, h: 2, mask: null }, 4, 4), null);
    assert.equal(client.clipSelection({ x: -3, y: 0, w: 3, h: 2, mask: null }, 4, 4), null);
    assert.equal(core.requests.length, 0);

    assert.deepEqual(client.clipSelection({ x: -1, y: 3, w: 3, h: 3, mask: null }, 4, 4), { x: 0, y: 3, w: 2, h: 1, mask: null });
    assert.equal(core.requests.length, 0);

    const cropped = Uint8Array.of(5, 6);
    core.respond = () => ({ status: 200, body: cropped });
    const mask = Uint8Array.from({ length: 9 }, (_, i) => i);
    assert.deepEqual(client.clipSelection({ x: -1, y: 3, w: 3, h: 3, mask }, 4, 4), { x: 0, y: 3, w: 2, h: 1, mask: cropped });
    assert.deepEqual({ op: sent().op, args: sent().args }, { op: 'crop_mask', args: [3, 1, 0, 2, 1] });
  });
});
