// PNG files for tests, written here from sample values so that every colour
// type, bit depth, filter and interlacing can be had in a few bytes, and
// what a correct decoder must show is known without one.
import zlib from 'node:zlib';

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

export function pngChunk(type, data = Buffer.alloc(0)) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}

const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const ADAM7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];

function filtered(row, prev, bpp, filter) {
  const out = Buffer.alloc(row.length + 1);
  out[0] = filter;
  for (let i = 0; i < row.length; i++) {
    const a = i >= bpp ? row[i - bpp] : 0;
    const b = prev[i];
    const c = i >= bpp ? prev[i - bpp] : 0;
    let predicted = 0;
    if (filter === 1) predicted = a;
    else if (filter === 2) predicted = b;
    else if (filter === 3) predicted = (a + b) >> 1;
    else if (filter === 4) {
      const p = a + b - c;
      const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    out[i + 1] = (row[i] - predicted) & 255;
  }
  return out;
}

/**
 * A PNG file of the image {width, height, colorType, bitDepth, samples(x, y) →
 * the pixel's sample values at the bit depth, interlace, palette ([[r, g,
 * b], ...]), transparency (tRNS bytes), before (chunks between IHDR and
 * the image data)}. Rows cycle through the five filter types; the image
 * data is split over two IDAT chunks.
 */
export function pngFile({ width, height, colorType, bitDepth = 8, samples, interlace = 0, palette = null, transparency = null, before = [] }) {
  const bits = CHANNELS[colorType] * bitDepth;
  const bpp = Math.max(1, bits >> 3);
  const rows = [];
  let rowIndex = 0;
  for (const [x0, y0, dx, dy] of interlace ? ADAM7 : [[0, 0, 1, 1]]) {
    const w = Math.ceil((width - x0) / dx);
    const h = Math.ceil((height - y0) / dy);
    if (w <= 0 || h <= 0) continue;
    const rowBytes = Math.ceil((w * bits) / 8);
    let prev = Buffer.alloc(rowBytes);
    for (let py = 0; py < h; py++) {
      const row = Buffer.alloc(rowBytes);
      let bit = 0;
      for (let px = 0; px < w; px++) {
        for (const value of samples(x0 + px * dx, y0 + py * dy)) {
          if (bitDepth === 16) row.writeUInt16BE(value, bit >> 3);
          else if (bitDepth === 8) row[bit >> 3] = value;
          else row[bit >> 3] |= value << (8 - bitDepth - (bit & 7));
          bit += bitDepth;
        }
      }
      rows.push(filtered(row, prev, bpp, rowIndex++ % 5));
      prev = row;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = bitDepth;
  header[9] = colorType;
  header[12] = interlace;
  const data = zlib.deflateSync(Buffer.concat(rows));
  const half = Math.max(1, data.length >> 1);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    ...before,
    ...(palette ? [pngChunk('PLTE', Buffer.from(palette.flat()))] : []),
    ...(transparency ? [pngChunk('tRNS', Buffer.from(transparency))] : []),
    pngChunk('IDAT', data.subarray(0, half)),
    pngChunk('IDAT', data.subarray(half)),
    pngChunk('IEND'),
  ]);
}

/**
 * The straight RGBA (top row first) that the web view shows for the image
 * with colour management off: 16-bit samples cut to their high byte, low
 * depths scaled, tRNS applied, gamma and profiles ignored.
 */
export function expectedRgba(image) {
  const { width, height, colorType, bitDepth = 8, samples, palette, transparency } = image;
  const max = (1 << bitDepth) - 1;
  const eight = (v) => (bitDepth === 16 ? v >> 8 : bitDepth < 8 ? Math.round((v * 255) / max) : v);
  const key = [];
  if (transparency && colorType !== 3) for (let i = 0; i < transparency.length; i += 2) key.push(transparency[i] * 256 + transparency[i + 1]);
  const out = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const s = samples(x, y);
      let rgba;
      if (colorType === 3) {
        const entry = palette[s[0]] ?? [0, 0, 0];
        rgba = [...entry, transparency?.[s[0]] ?? 255];
      } else {
        const keyed = key.length > 0 && key.every((v, i) => v === s[i]);
        const c = s.map(eight);
        if (colorType === 0) rgba = [c[0], c[0], c[0], keyed ? 0 : 255];
        else if (colorType === 2) rgba = [c[0], c[1], c[2], keyed ? 0 : 255];
        else if (colorType === 4) rgba = [c[0], c[0], c[0], c[1]];
        else rgba = c;
      }
      out.set(rgba, (y * width + x) * 4);
    }
  }
  return out;
}

/** Straight top-down RGBA as a layer holds it: premultiplied, bottom row first. */
export function asLayerPixels(rgba, width, height) {
  const out = new Uint8Array(rgba.length);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const s = (y * width + x) * 4;
      const d = ((height - 1 - y) * width + x) * 4;
      const a = rgba[s + 3];
      for (let c = 0; c < 3; c++) out[d + c] = Math.round((rgba[s + c] * a) / 255);
      out[d + 3] = a;
    }
  }
  return out;
}

const hash = (x, y, k) => ((x * 73856093) ^ (y * 19349663) ^ (k * 83492791)) >>> 0;
const varied = (channels, bits) => (x, y) => Array.from({ length: channels }, (_, k) => hash(x, y, k) % (2 ** bits));

// One image of each kind that matters, 13 × 9 (odd, so interlaced passes
// and packed rows end part-way).
export const PNG_KINDS = {
  'RGBA 8-bit, semi-transparent': { colorType: 6, bitDepth: 8, samples: varied(4, 8) },
  'RGB 8-bit': { colorType: 2, bitDepth: 8, samples: varied(3, 8) },
  'RGBA 16-bit': { colorType: 6, bitDepth: 16, samples: varied(4, 16) },
  'RGB 16-bit with a tRNS colour': { colorType: 2, bitDepth: 16, samples: (x, y) => [(hash(x, y, 0) & 1) * 1000, 5, 7], transparency: [0, 0, 0, 5, 0, 7] },
  'grey 16-bit': { colorType: 0, bitDepth: 16, samples: varied(1, 16) },
  'grey 2-bit': { colorType: 0, bitDepth: 2, samples: varied(1, 2) },
  'grey 8-bit with a tRNS grey': { colorType: 0, bitDepth: 8, samples: (x, y) => [hash(x, y, 0) & 3], transparency: [0, 2] },
  'grey and alpha, interlaced': { colorType: 4, bitDepth: 8, interlace: 1, samples: varied(2, 8) },
  'grey 1-bit, interlaced': { colorType: 0, bitDepth: 1, interlace: 1, samples: varied(1, 1) },
  'palette 4-bit with transparency': {
    colorType: 3, bitDepth: 4, samples: (x, y) => [hash(x, y, 0) % 5],
    palette: [[10, 20, 30], [200, 100, 50], [0, 0, 0], [255, 255, 255], [1, 2, 3]], transparency: [0, 128, 255],
  },
  'RGBA with gAMA and iCCP': {
    colorType: 6, bitDepth: 8, samples: varied(4, 8),
    before: [pngChunk('gAMA', Buffer.from([0, 0, 0x45, 0x91])),
      pngChunk('iCCP', Buffer.concat([Buffer.from('any\0\0'), zlib.deflateSync(Buffer.alloc(128, 7))]))],
  },
  'RGBA 16-bit, interlaced': { colorType: 6, bitDepth: 16, interlace: 1, samples: varied(4, 16) },
};
for (const image of Object.values(PNG_KINDS)) Object.assign(image, { width: 13, height: 9 });
