// The ".oxap" project file's rules, shared by its writer, its reader and
// the workers that read it: magic, a u32 little-endian header length, the
// JSON header, then one zlib stream per layer with the layer's raw
// read-back (premultiplied RGBA, bottom row first).

export const PROJECT_MAGIC = 'OXAP0001';
export const PROJECT_HEADER_BYTES = 12;
export const MAX_PROJECT_JSON_BYTES = 1048576;
export const MAX_PROJECT_FILE_BYTES = 314572800;
export const MAX_PROJECT_PIXELS = 67108864;
export const MAX_PROJECT_LAYERS = 1024;
export const MAX_PROJECT_PIXEL_BYTES = 536870912;
export const DEFAULT_LARGEST_SIDE = 8192;
const BLEND_MODE_COUNT = 12;

export const SIZE_MESSAGE = 'The Oxa Paint project exceeds the supported canvas or layer size.';
export const TOO_LARGE_MESSAGE = 'The Oxa Paint project is too large.';
export const DAMAGED_MESSAGE = 'This Oxa Paint project is damaged or uses an unsupported version.';

const MAGIC_BYTES = [...PROJECT_MAGIC].map((c) => c.charCodeAt(0));
export const damaged = () => new Error(DAMAGED_MESSAGE);

export function checkProjectSize(width, height, layerCount, largestSide = DEFAULT_LARGEST_SIDE) {
  const ok =
    Number.isInteger(width) &&
    Number.isInteger(height) &&
    width >= 1 && width <= largestSide &&
    height >= 1 && height <= largestSide &&
    width * height <= MAX_PROJECT_PIXELS &&
    Number.isInteger(layerCount) && layerCount >= 1 && layerCount <= MAX_PROJECT_LAYERS &&
    width * height * 4 * layerCount <= MAX_PROJECT_PIXEL_BYTES;
  if (!ok) throw new Error(SIZE_MESSAGE);
  return width * height * 4;
}

// What is wrong with a layer entry's properties, or null. The reader and
// the writer share it, so the writer never stores what the reader refuses.
export function layerEntryProblem(entry) {
  if (entry === null || typeof entry !== 'object' || Array.isArray(entry)) return 'is not a layer record';
  if (typeof entry.name !== 'string') return 'has a name that is not text';
  if (typeof entry.visible !== 'boolean') return 'has a visibility that is not true or false';
  if (typeof entry.opacity !== 'number' || !(entry.opacity >= 0 && entry.opacity <= 1)) {
    return 'has an opacity outside 0 to 1';
  }
  if (!Number.isInteger(entry.blendMode) || entry.blendMode < 0 || entry.blendMode >= BLEND_MODE_COUNT) {
    return 'has an unknown blend mode';
  }
  return null;
}

export function activeIndexIsValid(activeIndex, layerCount) {
  return Number.isInteger(activeIndex) && activeIndex >= 0 && activeIndex < layerCount;
}

/**
 * The header length N from the first 12 bytes of a file of `size` bytes:
 * the reader's first two steps. Throws the damaged-project error.
 */
export function projectHeaderLength(lead, size) {
  if (size < PROJECT_HEADER_BYTES || size > MAX_PROJECT_FILE_BYTES) throw damaged();
  for (let i = 0; i < MAGIC_BYTES.length; i++) if (lead[i] !== MAGIC_BYTES[i]) throw damaged();
  const headerLength = new DataView(lead.buffer, lead.byteOffset, lead.byteLength).getUint32(8, true);
  const end = PROJECT_HEADER_BYTES + headerLength;
  if (headerLength === 0 || headerLength > MAX_PROJECT_JSON_BYTES || end >= size) throw damaged();
  return headerLength;
}

/**
 * Everything the header text says, checked in the reader's order before
 * any stream is inflated: {width, height, activeIndex, layers (the
 * entries' properties), ranges ([start, end) of each stream in the file),
 * layerBytes}. Throws the size error or the damaged-project error.
 */
export function projectLayout(headerText, size, largestSide = DEFAULT_LARGEST_SIDE) {
  let header;
  try {
    header = JSON.parse(new TextDecoder('utf-8').decode(headerText));
  } catch {
    throw damaged();
  }
  if (header === null || typeof header !== 'object' || Array.isArray(header)) throw damaged();
  if (!Array.isArray(header.layers) || !activeIndexIsValid(header.activeIndex, header.layers.length)) throw damaged();

  const { width, height } = header;
  const layerBytes = checkProjectSize(width, height, header.layers.length, largestSide);

  let offset = PROJECT_HEADER_BYTES + headerText.byteLength;
  const ranges = header.layers.map((entry) => {
    if (layerEntryProblem(entry)) throw damaged();
    const { bytes } = entry;
    if (!Number.isInteger(bytes) || bytes < 1 || bytes > size - offset) throw damaged();
    const range = [offset, offset + bytes];
    offset += bytes;
    return range;
  });
  if (offset !== size) throw damaged();
  const layers = header.layers.map(({ name, visible, opacity, blendMode }) => ({ name, visible, opacity, blendMode }));
  return { width, height, activeIndex: header.activeIndex, layers, ranges, layerBytes };
}
