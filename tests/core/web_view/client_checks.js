// Runs in the real web view, served from the page's own origin; reports one
// object of results. `report` comes from the test harness's prelude.
import * as core from '/core/client.js';

const results = {};
const check = (name, run) => {
  try {
    results[name] = run();
  } catch (error) {
    results[name] = { threw: error instanceof Error ? error.message : String(error) };
  }
};

// The client's module already asked for the paper size while it was evaluated.
check('paperSize', () => core.paperSize);
check('binaryResponsesAllowed', () => {
  const request = new XMLHttpRequest();
  request.open('POST', 'oxa-core://localhost/call', false);
  try {
    request.responseType = 'arraybuffer';
    return request.responseType === 'arraybuffer';
  } catch {
    return false;
  }
});
check('everyByteSurvives', () => {
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  const answer = core.cropMask(all, 16, 0, 0, 16, 16);
  return answer.length === 256 && answer.every((byte, i) => byte === i);
});
check('refusal', () => {
  try {
    core.callCore('paper_size', [1]);
    return 'no error';
  } catch (error) {
    return { isError: error instanceof Error, message: error.message };
  }
});
check('blank', () => [
  core.blankRgba(Uint8Array.of(255, 255, 255, 255), 1, 1),
  core.blankRgba(Uint8Array.of(10, 20, 30, 0), 1, 1),
  core.blankRgba(Uint8Array.of(255, 255, 255, 254), 1, 1),
]);
check('curveThroughThree', () => core.catmullRom([{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }], 1));
check('curveOfTwoPoints', () => core.catmullRom([{ x: 2, y: 3 }, { x: 10, y: 7 }]).length);
check('square', () => Array.from(core.polygonMask([{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 4, y: 4 }, { x: 0, y: 4 }], 0, 0, 5, 4)));
check('disjointIntersection', () => core.intersectMasks(
  { x: 0, y: 0, w: 2, h: 1, mask: Uint8Array.of(1, 0) },
  { x: 0, y: 0, w: 2, h: 1, mask: Uint8Array.of(0, 1) }, 0, 0, 2, 1));
check('eraseTexture', () => Array.from(core.alphaBytes({ x: 0, y: 0, w: 1, h: 2, mask: Uint8Array.of(1, 0) })));
check('fill', () => {
  const pixels = Uint8ClampedArray.of(10, 20, 30, 255, 200, 0, 0, 255);
  core.bucketFill(pixels, 2, 1, 0, 0, [255, 1, 0, 128], 0, false, null);
  return Array.from(pixels);
});
check('clip', () => {
  const inside = { x: 0, y: 0, w: 2, h: 2, mask: null };
  const cut = core.clipSelection({ x: -1, y: 0, w: 3, h: 1, mask: Uint8Array.of(7, 8, 9) }, 4, 4);
  return { same: core.clipSelection(inside, 4, 4) === inside, cut: { ...cut, mask: Array.from(cut.mask) } };
});
check('paperTexture', () => {
  const bytes = core.paperTextureBytes();
  return { length: bytes.length, firstAlpha: bytes[3], lastAlpha: bytes[bytes.length - 1] };
});
check('webpHeader', () => String.fromCharCode(...core.encodeWebp(new Uint8Array(2 * 2 * 4), 2, 2).subarray(0, 16)));
check('maskTexture', () => core.selectionMaskTexture({ width: 3, height: 2 }, { x: 1, y: 0, w: 1, h: 1, mask: null }).image.data[(1 * 3 + 1) * 4 + 3]);

// The mask and erase textures made in the page against the core's
// mask_texture and alpha_bytes.
check('maskTextureLikeCore', () => {
  const cases = [
    [37, 23, { x: -5, y: 3, w: 20, h: 30, mask: Uint8Array.from({ length: 600 }, (_, i) => (i * 13) % 5) }],
    [37, 23, { x: 30, y: -2, w: 9, h: 9, mask: null }],
    [16, 9, { x: 0, y: 0, w: 16, h: 9, mask: Uint8Array.from({ length: 144 }, (_, i) => (i % 7 === 0 ? 0 : 255)) }],
    [16, 9, { x: 20, y: 0, w: 3, h: 3, mask: null }],
  ];
  const same = (page, native) => page.length === native.length && page.every((byte, i) => byte === native[i]);
  return cases.flatMap(([texW, texH, selection]) => [
    same(core.selectionMaskTexture({ width: texW, height: texH }, selection).image.data, core.maskTexture(texW, texH, selection)),
    same(core.alphaBytes(selection), core.callCore('alpha_bytes', [selection.w, selection.h], [selection.mask])),
  ]);
});

// The asynchronous client over the same endpoint.
const checkAsync = async (name, run) => {
  try {
    results[name] = await run();
  } catch (error) {
    results[name] = { threw: error instanceof Error ? error.message : String(error) };
  }
};
await checkAsync('asyncEveryByteSurvives', async () => {
  const all = Uint8Array.from({ length: 256 }, (_, i) => i);
  const answer = await core.callCoreAsync('crop_mask', [16, 0, 0, 16, 16], [all]);
  return answer instanceof Uint8Array && answer.length === 256 && answer.every((byte, i) => byte === i);
});
await checkAsync('asyncRefusal', async () => {
  try {
    await core.callCoreAsync('paper_size', [1]);
    return 'no error';
  } catch (error) {
    return { isError: error instanceof Error, message: error.message };
  }
});
// 33 × 2, bottom row first: the seed's row (document row 1) holds columns
// 0 and 32, the row above only column 32, so column 0 stays out.
await checkAsync('connectedBits', async () => Array.from(await core.connectedBitsAsync(
  Uint8Array.of(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0), 33, 2, 32, 1)));

report(results);
