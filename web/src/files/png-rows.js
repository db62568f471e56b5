// PNG image data after inflation: rows are unfiltered and converted, as
// they arrive, into the layout a layer holds (premultiplied RGBA8, bottom
// row first). The values are the web view's own decode with colour
// management off: samples as stored, 16-bit samples cut to their high byte,
// tRNS applied, gamma and colour profiles ignored.

const CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
const ADAM7 = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];
const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// premultiplied[a << 8 | c] = round(c × a / 255), what the GPU stores when
// it draws a straight texel over transparent black.
let premultiplyTable = null;
function premultiplied() {
  if (premultiplyTable) return premultiplyTable;
  premultiplyTable = new Uint8Array(65536);
  for (let a = 0; a < 256; a++) {
    for (let c = 0; c < 256; c++) premultiplyTable[(a << 8) | c] = Math.round((c * a) / 255);
  }
  return premultiplyTable;
}

// One RGBA pixel as the 32-bit word that a Uint32Array view stores.
function word(r, g, b, a) {
  return littleEndian ? ((a << 24) | (b << 16) | (g << 8) | r) >>> 0 : ((r << 24) | (g << 16) | (b << 8) | a) >>> 0;
}

function premultipliedWord(r, g, b, a) {
  const pm = premultiplied();
  const base = a << 8;
  return word(pm[base | r], pm[base | g], pm[base | b], a);
}

/** The passes of an image: [x0, y0, dx, dy, width, height, rowBytes] for each non-empty pass. */
function imagePasses({ width, height, bitDepth, colorType, interlace }) {
  const bits = CHANNELS[colorType] * bitDepth;
  const list = interlace ? ADAM7 : [[0, 0, 1, 1]];
  const passes = [];
  for (const [x0, y0, dx, dy] of list) {
    const w = Math.ceil((width - x0) / dx);
    const h = Math.ceil((height - y0) / dy);
    if (w > 0 && h > 0) passes.push({ x0, y0, dx, dy, width: w, height: h, rowBytes: Math.ceil((w * bits) / 8) });
  }
  return passes;
}

/** Bytes of filtered image data (filter bytes included) that the header announces. */
export function filteredSize(header) {
  return imagePasses(header).reduce((sum, pass) => sum + (pass.rowBytes + 1) * pass.height, 0);
}

function unfilter(filter, row, prev, bpp, first) {
  const n = row.length;
  switch (filter) {
    case 0:
      return true;
    case 1:
      for (let i = bpp; i < n; i++) row[i] = (row[i] + row[i - bpp]) & 255;
      return true;
    case 2:
      if (!first) for (let i = 0; i < n; i++) row[i] = (row[i] + prev[i]) & 255;
      return true;
    case 3:
      if (first) {
        for (let i = bpp; i < n; i++) row[i] = (row[i] + (row[i - bpp] >> 1)) & 255;
      } else {
        for (let i = 0; i < bpp; i++) row[i] = (row[i] + (prev[i] >> 1)) & 255;
        for (let i = bpp; i < n; i++) row[i] = (row[i] + ((row[i - bpp] + prev[i]) >> 1)) & 255;
      }
      return true;
    case 4:
      if (first) {
        // Paeth with no row above predicts from the left alone.
        for (let i = bpp; i < n; i++) row[i] = (row[i] + row[i - bpp]) & 255;
      } else {
        for (let i = 0; i < bpp; i++) row[i] = (row[i] + prev[i]) & 255;
        for (let i = bpp; i < n; i++) {
          const a = row[i - bpp];
          const b = prev[i];
          const c = prev[i - bpp];
          let pa = b - c;
          let pb = a - c;
          let pc = pa + pb;
          if (pa < 0) pa = -pa;
          if (pb < 0) pb = -pb;
          if (pc < 0) pc = -pc;
          row[i] = (row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)) & 255;
        }
      }
      return true;
    default:
      return false;
  }
}

// 8-bit lookups for the indexed kinds: palette entries, and greys (with the
// tRNS grey made transparent), as premultiplied words.
function paletteWords(header) {
  const words = new Uint32Array(256).fill(word(0, 0, 0, 255));
  const { palette, transparency } = header;
  const count = palette ? palette.length / 3 : 0;
  for (let i = 0; i < count; i++) {
    const alpha = transparency && i < transparency.length ? transparency[i] : 255;
    words[i] = premultipliedWord(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], alpha);
  }
  return words;
}

function greyWords(bitDepth, transparentGrey) {
  const levels = 1 << Math.min(bitDepth, 8);
  const words = new Uint32Array(levels);
  for (let v = 0; v < levels; v++) {
    const grey = bitDepth >= 8 ? v : Math.round((v * 255) / (levels - 1));
    words[v] = v === transparentGrey ? 0 : word(grey, grey, grey, 255);
  }
  return words;
}

// The tRNS key of a grey or RGB image, as sample values at the file's depth.
function transparentKey(header) {
  const t = header.transparency;
  if (!t) return null;
  if (header.colorType === 0 && t.length === 2) return [(t[0] << 8) | t[1]];
  if (header.colorType === 2 && t.length === 6) return [(t[0] << 8) | t[1], (t[2] << 8) | t[3], (t[4] << 8) | t[5]];
  return null;
}

// A function (row, out32, start, step, count) writing count pixels of the
// unfiltered row into out32 at start, start + step, ...
function pixelWriter(header) {
  const { colorType, bitDepth } = header;
  const pm = premultiplied();
  const key = transparentKey(header);
  const rgbWord = littleEndian
    ? (r, g, b) => (0xff000000 | (b << 16) | (g << 8) | r) >>> 0
    : (r, g, b) => ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0;
  const alphaWord = (r, g, b, a) => {
    if (a === 255) return word(r, g, b, 255);
    if (a === 0) return 0;
    const base = a << 8;
    return word(pm[base | r], pm[base | g], pm[base | b], a);
  };

  if (colorType === 3 || (colorType === 0 && bitDepth <= 8)) {
    const words = colorType === 3 ? paletteWords(header) : greyWords(bitDepth, key ? key[0] : -1);
    if (bitDepth === 8) {
      return (row, out, start, step, count) => {
        for (let x = 0, o = start; x < count; x++, o += step) out[o] = words[row[x]];
      };
    }
    const perByte = 8 / bitDepth;
    const mask = (1 << bitDepth) - 1;
    return (row, out, start, step, count) => {
      for (let x = 0, o = start; x < count; x++, o += step) {
        const shift = 8 - bitDepth * ((x % perByte) + 1);
        out[o] = words[(row[(x / perByte) | 0] >> shift) & mask];
      }
    };
  }
  if (colorType === 0) {
    // 16-bit grey: the high byte, transparent where the whole sample is the key.
    const grey = key ? key[0] : -1;
    return (row, out, start, step, count) => {
      for (let x = 0, i = 0, o = start; x < count; x++, i += 2, o += step) {
        const v = row[i];
        out[o] = ((v << 8) | row[i + 1]) === grey ? 0 : rgbWord(v, v, v);
      }
    };
  }
  if (colorType === 2) {
    if (bitDepth === 8) {
      if (!key) {
        return (row, out, start, step, count) => {
          for (let x = 0, i = 0, o = start; x < count; x++, i += 3, o += step) out[o] = rgbWord(row[i], row[i + 1], row[i + 2]);
        };
      }
      return (row, out, start, step, count) => {
        for (let x = 0, i = 0, o = start; x < count; x++, i += 3, o += step) {
          const r = row[i], g = row[i + 1], b = row[i + 2];
          out[o] = r === key[0] && g === key[1] && b === key[2] ? 0 : rgbWord(r, g, b);
        }
      };
    }
    return (row, out, start, step, count) => {
      for (let x = 0, i = 0, o = start; x < count; x++, i += 6, o += step) {
        const r = row[i], g = row[i + 2], b = row[i + 4];
        const keyed = key && ((r << 8) | row[i + 1]) === key[0] && ((g << 8) | row[i + 3]) === key[1] && ((b << 8) | row[i + 5]) === key[2];
        out[o] = keyed ? 0 : rgbWord(r, g, b);
      }
    };
  }
  // Grey with alpha and RGBA; 16-bit samples step over their low bytes.
  const size = bitDepth === 16 ? 2 : 1;
  if (colorType === 4) {
    const stride = 2 * size;
    return (row, out, start, step, count) => {
      for (let x = 0, i = 0, o = start; x < count; x++, i += stride, o += step) {
        const v = row[i];
        out[o] = alphaWord(v, v, v, row[i + size]);
      }
    };
  }
  const stride = 4 * size;
  return (row, out, start, step, count) => {
    for (let x = 0, i = 0, o = start; x < count; x++, i += stride, o += step) {
      out[o] = alphaWord(row[i], row[i + size], row[i + 2 * size], row[i + 3 * size]);
    }
  };
}

/**
 * Takes inflated image data in pieces of any size and fills `pixels`, a
 * Uint8Array of width × height × 4 (allocated here unless given).
 * `complete` turns true with the last row; data beyond it is ignored.
 */
export class PngRows {
  constructor(header, pixels = null) {
    this.header = header;
    this.width = header.width;
    this.height = header.height;
    this.pixels = pixels ?? new Uint8Array(header.width * header.height * 4);
    this.out = new Uint32Array(this.pixels.buffer, this.pixels.byteOffset, this.width * this.height);
    this.passes = imagePasses(header);
    this.bpp = Math.max(1, (CHANNELS[header.colorType] * header.bitDepth) >> 3);
    this.write = pixelWriter(header);
    this.passIndex = 0;
    this.rowInPass = 0;
    this.complete = this.passes.length === 0;
    this.failed = false;
    this.#startPass();
  }

  #startPass() {
    const pass = this.passes[this.passIndex];
    if (!pass) return;
    this.row = new Uint8Array(pass.rowBytes + 1);
    this.prev = new Uint8Array(pass.rowBytes + 1);
    this.filled = 0;
    this.rowInPass = 0;
  }

  // False when a row carries an unknown filter type: the image is damaged.
  push(bytes) {
    if (this.failed) return false;
    let at = 0;
    const total = bytes.length;
    while (at < total && !this.complete) {
      const need = this.row.length - this.filled;
      const take = Math.min(need, total - at);
      this.row.set(take === total && at === 0 ? bytes : bytes.subarray(at, at + take), this.filled);
      this.filled += take;
      at += take;
      if (this.filled < this.row.length) break;
      if (!this.#finishRow()) {
        this.failed = true;
        return false;
      }
    }
    return true;
  }

  #finishRow() {
    const pass = this.passes[this.passIndex];
    const data = this.row.subarray(1);
    if (!unfilter(this.row[0], data, this.prev.subarray(1), this.bpp, this.rowInPass === 0)) return false;
    // Document row y lands in layer row height - 1 - y.
    const y = pass.y0 + this.rowInPass * pass.dy;
    const start = (this.height - 1 - y) * this.width + pass.x0;
    this.write(data, this.out, start, pass.dx, pass.width);
    const swap = this.prev;
    this.prev = this.row;
    this.row = swap;
    this.filled = 0;
    this.rowInPass += 1;
    if (this.rowInPass === pass.height) {
      this.passIndex += 1;
      if (this.passIndex === this.passes.length) this.complete = true;
      else this.#startPass();
    }
    return true;
  }
}
