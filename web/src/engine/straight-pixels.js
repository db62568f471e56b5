// Raw read-backs (premultiplied, bottom row first) as straight pixels,
// top row first.

// unpremultiplyTable()[a * 256 + c]: channel c of a pixel with alpha a, straight.
// Built through a clamped array, so every entry is rounded half to even
// exactly as a direct store of c * 255 / a would be.
let table = null;
export function unpremultiplyTable() {
  if (table) return table;
  const values = new Uint8ClampedArray(256 * 256);
  for (let a = 1; a < 256; a++) {
    for (let c = 0; c < 256; c++) values[a * 256 + c] = Math.min(255, (c * 255) / a);
  }
  table = new Uint8Array(values.buffer);
  return table;
}

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/**
 * Un-premultiplies and flips `raw` (width × height × 4) into a new clamped
 * array: row r of the result is row height − 1 − r of the raw bytes; where
 * alpha is 0 the colour stays 0. The clamped store rounds halves to even.
 * Opaque pixels move as whole 32-bit words; the others go through a table.
 */
export function straightTopDown(raw, width, height) {
  const out = new Uint8ClampedArray(width * height * 4);
  const bytes = raw instanceof Uint8Array || raw instanceof Uint8ClampedArray ? raw : new Uint8Array(raw);
  const aligned = littleEndian && bytes.byteOffset % 4 === 0;
  const raw32 = aligned ? new Uint32Array(bytes.buffer, bytes.byteOffset, width * height) : null;
  const out32 = new Uint32Array(out.buffer);
  const lookup = unpremultiplyTable();
  for (let r = 0; r < height; r++) {
    const srcPixel = (height - 1 - r) * width;
    const dstPixel = r * width;
    for (let x = 0; x < width; x++) {
      const s = (srcPixel + x) * 4;
      const a = bytes[s + 3];
      if (a === 255 && aligned) {
        out32[dstPixel + x] = raw32[srcPixel + x];
      } else if (a !== 0) {
        const d = (dstPixel + x) * 4;
        const row = a * 256;
        out[d] = lookup[row + bytes[s]];
        out[d + 1] = lookup[row + bytes[s + 1]];
        out[d + 2] = lookup[row + bytes[s + 2]];
        out[d + 3] = a;
      }
    }
  }
  return out;
}
