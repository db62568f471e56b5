import test from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';
import { decodePng } from '../../web/src/files/png-decode.js';
import { PngFormatError, PngUnsupportedError } from '../../web/src/files/png-chunks.js';
import { PNG_KINDS, asLayerPixels, expectedRgba, pngChunk, pngFile } from './support/png-fixtures.mjs';

// The file in pieces of `size` bytes, as a transfer delivers it.
async function* pieces(bytes, size) {
  for (let at = 0; at < bytes.length; at += size) yield new Uint8Array(bytes.subarray(at, at + size));
}

const decodeIn = (bytes, size = bytes.length) => decodePng(pieces(bytes, size));

test('every kind of PNG decodes to its premultiplied layer pixels, however its bytes are cut', async () => {
  for (const [kind, image] of Object.entries(PNG_KINDS)) {
    const file = pngFile(image);
    const expected = asLayerPixels(expectedRgba(image), image.width, image.height);
    for (const size of [1, 7, 64, file.length]) {
      const { header, pixels } = await decodeIn(file, size);
      assert.deepEqual([header.width, header.height], [image.width, image.height], kind);
      assert.deepEqual(pixels, expected, `${kind} in pieces of ${size}`);
    }
  }
});

test('a premultiplied pixel rounds as the GPU stores it', async () => {
  // 100 × 200 / 255 = 78.43, 50 × 200 / 255 = 39.2, 255 × 1 / 255 = 1.
  const image = { width: 2, height: 1, colorType: 6, samples: (x) => (x === 0 ? [100, 50, 0, 200] : [255, 255, 255, 1]) };
  const { pixels } = await decodeIn(pngFile(image));
  assert.deepEqual([...pixels], [78, 39, 0, 200, 1, 1, 1, 1]);
});

// A valid file with one change, to see each refusal on its own.
const base = { width: 4, height: 3, colorType: 6, samples: (x, y) => [x * 60, y * 80, 7, 200] };
const baseFile = pngFile(base);
const chunkAt = (file, type) => {
  for (let at = 8; at < file.length;) {
    const length = file.readUInt32BE(at);
    if (file.toString('latin1', at + 4, at + 8) === type) return { at, length };
    at += 12 + length;
  }
  return null;
};
const changed = (change) => {
  const copy = Buffer.from(baseFile);
  change(copy);
  return copy;
};
const withRows = (rows) => {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(1, 0);
  header.writeUInt32BE(2, 4);
  header[8] = 8;
  header[9] = 0;
  return Buffer.concat([baseFile.subarray(0, 8), pngChunk('IHDR', header), pngChunk('IDAT', zlib.deflateSync(Buffer.from(rows))), pngChunk('IEND')]);
};

test('damaged files are refused as damaged; files that are no plain PNG go to the web view', async () => {
  const idat = chunkAt(baseFile, 'IDAT');
  const ihdr = chunkAt(baseFile, 'IHDR');
  const cases = [
    ['cut inside the header', baseFile.subarray(0, 20), PngFormatError],
    ['cut inside the image data', baseFile.subarray(0, idat.at + 12), PngFormatError],
    ['image data that ends before the last row', withRows([0, 9]), PngFormatError],
    ['an unknown row filter', withRows([0, 9, 5, 9]), PngFormatError],
    ['a damaged IHDR', changed((b) => { b[ihdr.at + 8 + 13] ^= 1; }), PngFormatError],
    ['no palette before the data of an indexed image', pngFile({ width: 1, height: 1, colorType: 3, samples: () => [0] }), PngFormatError],
    ['an unknown critical chunk', Buffer.concat([baseFile.subarray(0, idat.at), pngChunk('ABCD', Buffer.from([1])), baseFile.subarray(idat.at)]), PngFormatError],
    ['a bad colour type', changed((b) => { b[ihdr.at + 8 + 9] = 5; }), PngFormatError],
    ['JPEG bytes under a PNG name', Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16]), PngUnsupportedError],
    ['an animated PNG', Buffer.concat([baseFile.subarray(0, idat.at), pngChunk('acTL', Buffer.alloc(8)), baseFile.subarray(idat.at)]), PngUnsupportedError],
  ];
  for (const [label, bytes, kind] of cases) {
    await assert.rejects(decodeIn(bytes, 5), kind, label);
  }
});

test('what follows the last row does not matter, as in the web view', async () => {
  const iend = chunkAt(baseFile, 'IEND');
  const idat = chunkAt(baseFile, 'IDAT');
  const expected = asLayerPixels(expectedRgba(base), base.width, base.height);
  const damagedText = pngChunk('tEXt', Buffer.from('a\0b'));
  damagedText.fill(0, damagedText.length - 4);
  const cases = [
    ['no IEND', baseFile.subarray(0, iend.at)],
    ['bytes after IEND', Buffer.concat([baseFile, Buffer.from('trailing')])],
    ['a damaged image data checksum', changed((b) => { b[idat.at + 8 + idat.length] ^= 1; })],
    ['an ancillary chunk with a bad checksum', Buffer.concat([baseFile.subarray(0, idat.at), damagedText, baseFile.subarray(idat.at)])],
  ];
  for (const [label, bytes] of cases) {
    assert.deepEqual((await decodeIn(bytes, 3)).pixels, expected, label);
  }
});

test('the header check sees the size first and its refusal passes through unchanged', async () => {
  const refused = new Error('too big');
  const seen = [];
  const file = pngFile({ width: 3, height: 2, colorType: 2, samples: () => [1, 2, 3] });
  const checkHeader = (header) => {
    seen.push([header.width, header.height]);
    throw refused;
  };
  await assert.rejects(decodePng(pieces(file, 4), { checkHeader }), (error) => error === refused);
  assert.deepEqual(seen, [[3, 2]]);
});
