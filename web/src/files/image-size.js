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
export const EXR_HEADER_DAMAGED = 'The OpenEXR image has a damaged header.';

// How far three.js's OpenEXR loader moves past an attribute's value: fixed
// sizes for the types it reads field by field (whatever the stored size
// says), the stored size for the rest. chlist is walked as the loader does.
const FIXED_VALUE_BYTES = {
  chromaticities: 32, compression: 1, box2i: 16, envmap: 1, tiledesc: 9, lineOrder: 1,
  float: 4, v2f: 8, v3f: 12, int: 4, rational: 8, timecode: 8,
};

/**
 * The attributes of an OpenEXR header read exactly as the loader reads
 * them: {attributes: Map name -> {type, at}} with `at` the value's offset,
 * or {problem} when the loader would read a different header than this
 * check (an attribute given twice: the loader keeps the last) or none at
 * all (bytes that end inside the header).
 */
function readExrHeader(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.byteLength;
  if (end < 8 || view.getUint32(0, true) !== EXR_MAGIC) return { problem: EXR_HEADER_DAMAGED };
  let at = 8;
  const decoder = new TextDecoder();
  const text = () => {
    const start = at;
    while (at < end && bytes[at] !== 0) at++;
    if (at >= end) return null;
    at++;
    return decoder.decode(bytes.subarray(start, at - 1));
  };
  const attributes = new Map();
  for (;;) {
    const name = text();
    if (name === null) return { problem: EXR_HEADER_DAMAGED };
    // The loader ends the header at a name that compares equal to 0.
    if (Number(name) === 0) return { attributes };
    const type = text();
    if (type === null || at + 4 > end) return { problem: EXR_HEADER_DAMAGED };
    const size = view.getUint32(at, true);
    at += 4;
    const valueAt = at;
    if (type === 'chlist') {
      const stop = at + size - 1;
      while (at < stop) {
        if (text() === null) return { problem: EXR_HEADER_DAMAGED };
        at += 16;
      }
      at += 1;
    } else {
      at += FIXED_VALUE_BYTES[type] ?? size;
    }
    if (at > end) return { problem: EXR_HEADER_DAMAGED };
    if (attributes.has(name)) return { problem: `The OpenEXR image gives its header attribute "${name}" more than once.` };
    attributes.set(name, { type, at: valueAt });
  }
}

/** Width and height from an OpenEXR header's "dataWindow", or null when there is none to read. */
export function exrDataWindowSize(bytes) {
  const { attributes } = readExrHeader(bytes);
  const window = attributes?.get('dataWindow');
  if (!window || window.type !== 'box2i') return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const [xMin, yMin, xMax, yMax] = [0, 4, 8, 12].map((offset) => view.getInt32(window.at + offset, true));
  return { width: xMax - xMin + 1, height: yMax - yMin + 1 };
}

/** Why the OpenEXR loader must not be given these bytes (a sentence), or null. */
export function exrHeaderProblem(bytes, largestSide = MAX_IMAGE_SIDE) {
  const { problem, attributes } = readExrHeader(bytes);
  if (problem) return problem;
  const window = attributes.get('dataWindow');
  // The loader sizes its pixel array from this box alone.
  if (!window || window.type !== 'box2i') return EXR_HEADER_DAMAGED;
  const { width, height } = exrDataWindowSize(bytes);
  return imageSizeProblem(width, height, largestSide);
}
