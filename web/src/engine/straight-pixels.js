// Raw read-backs (premultiplied, bottom row first) as straight pixels,
// top row first.

/**
 * Un-premultiplies and flips `raw` (width × height × 4) into a new clamped
 * array: row r of the result is row height − 1 − r of the raw bytes; where
 * alpha is 0 the colour stays 0. The clamped store rounds halves to even.
 */
export function straightTopDown(raw, width, height) {
  const out = new Uint8ClampedArray(width * height * 4);
  const rowBytes = width * 4;
  for (let r = 0; r < height; r++) {
    const src = (height - 1 - r) * rowBytes;
    const dst = r * rowBytes;
    for (let i = 0; i < rowBytes; i += 4) {
      const a = raw[src + i + 3];
      if (a === 255) {
        out[dst + i] = raw[src + i];
        out[dst + i + 1] = raw[src + i + 1];
        out[dst + i + 2] = raw[src + i + 2];
      } else if (a !== 0) {
        out[dst + i] = Math.min(255, (raw[src + i] * 255) / a);
        out[dst + i + 1] = Math.min(255, (raw[src + i + 1] * 255) / a);
        out[dst + i + 2] = Math.min(255, (raw[src + i + 2] * 255) / a);
      }
      out[dst + i + 3] = a;
    }
  }
  return out;
}
