// The largest image the editor opens, checked from the file's header
// before any pixel memory is allocated.
export const MAX_IMAGE_SIDE = 8192;
export const MAX_IMAGE_PIXELS = 67108864;

/** A clear sentence when width × height is beyond the editor's limits, else null. */
export function imageSizeProblem(width, height, largestSide = MAX_IMAGE_SIDE) {
  const side = Math.min(MAX_IMAGE_SIDE, largestSide);
  if (!(width >= 1 && height >= 1)) return 'The image has no pixels.';
  if (width > side || height > side || width * height > MAX_IMAGE_PIXELS) {
    return `The image is ${width} × ${height} pixels; the editor opens images of up to ${side} pixels on a side and 64 megapixels.`;
  }
  return null;
}

const EXR_MAGIC = 20000630;

/**
 * Width and height from an OpenEXR header's "dataWindow" attribute, or null
 * when the bytes are not a readable OpenEXR header.
 */
export function exrDataWindowSize(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.byteLength < 8 || view.getUint32(0, true) !== EXR_MAGIC) return null;
  let at = 8;
  const text = () => {
    const start = at;
    while (at < bytes.byteLength && bytes[at] !== 0) at++;
    if (at >= bytes.byteLength) return null;
    const value = String.fromCharCode(...bytes.subarray(start, at));
    at++;
    return value;
  };
  for (;;) {
    const name = text();
    if (name === null) return null;
    if (name === '') return null;
    const type = text();
    if (type === null || at + 4 > bytes.byteLength) return null;
    const size = view.getInt32(at, true);
    at += 4;
    if (size < 0 || at + size > bytes.byteLength) return null;
    if (name === 'dataWindow' && type === 'box2i' && size === 16) {
      const xMin = view.getInt32(at, true);
      const yMin = view.getInt32(at + 4, true);
      const xMax = view.getInt32(at + 8, true);
      const yMax = view.getInt32(at + 12, true);
      return { width: xMax - xMin + 1, height: yMax - yMin + 1 };
    }
    at += size;
  }
}
