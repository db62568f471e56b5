// The ".oxap" project file: magic, a u32 little-endian header length, the
// JSON header, then one zlib stream per layer with the layer's raw
// read-back (premultiplied RGBA, bottom row first).
//
// Runs in the page and under node; both have CompressionStream and
// DecompressionStream.
import { compressLayers } from './layer-compression.js';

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

// Compressed bytes handed to the decompressor at a time. Deflate expands at
// most about 1032:1, so one slice never produces more than ~16 MiB before
// the overflow check can stop the stream.
const INFLATE_SLICE = 16384;

const MAGIC_BYTES = new TextEncoder().encode(PROJECT_MAGIC);
const damaged = () => new Error(DAMAGED_MESSAGE);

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

function activeIndexIsValid(activeIndex, layerCount) {
  return Number.isInteger(activeIndex) && activeIndex >= 0 && activeIndex < layerCount;
}

/** The renderer's largest texture side, the limit for a project's width and height. */
export function largestTextureSide(compositor) {
  return compositor?.renderer?.capabilities?.maxTextureSize ?? DEFAULT_LARGEST_SIDE;
}

// The file's parts: {lead (magic, header length and header text), streams}.
// options.compress: (list of byte arrays) => Promise of list of zlib
// streams; called once per layer, with that layer alone, as soon as it is
// read. A stream is a byte array, or one held elsewhere: {byteLength,
// bytes() => Promise of its byte array}.
export async function writeProjectParts(app, { compress = compressLayers } = {}) {
  // Sizes, active index and layer entries are taken before the first wait,
  // the pixels as they are at this moment (below).
  const { compositor, layers } = app;
  const { width, height } = compositor;
  const { activeIndex } = app;
  checkProjectSize(width, height, layers.length, largestTextureSide(compositor));
  const entries = layers.map((layer) => ({
    name: layer.name,
    visible: layer.visible,
    opacity: layer.opacity,
    blendMode: layer.blendMode,
    bytes: 0,
  }));
  if (!activeIndexIsValid(activeIndex, layers.length)) {
    throw new Error('This document cannot be saved as a project: no layer is active.');
  }
  entries.forEach((entry, index) => {
    const problem = layerEntryProblem(entry);
    if (problem) throw new Error(`This document cannot be saved as a project: layer ${index + 1} ${problem}.`);
  });
  // Each layer as it is now: read one per frame where the compositor can
  // (a layer about to change is read at once), all at once otherwise; each
  // is compressed as soon as it is read.
  const targets = layers.map((layer) => layer.target);
  const streams = new Array(layers.length);
  const compressing = [];
  const compressLayer = (index, pixels) => {
    const done = compress([pixels]).then(([stream]) => { streams[index] = stream; });
    done.catch(() => {});
    compressing.push(done);
  };
  if (compositor.readPixelsInTurns) {
    await compositor.readPixelsInTurns(targets, compressLayer);
  } else {
    targets.forEach((target, index) => compressLayer(index, compositor.readPixels(target)));
  }
  await Promise.all(compressing);
  streams.forEach((stream, index) => { entries[index].bytes = stream.byteLength; });
  const headerText = new TextEncoder().encode(JSON.stringify({ width, height, activeIndex, layers: entries }));
  const total = PROJECT_HEADER_BYTES + headerText.byteLength + streams.reduce((sum, s) => sum + s.byteLength, 0);
  if (headerText.byteLength > MAX_PROJECT_JSON_BYTES || total > MAX_PROJECT_FILE_BYTES) {
    throw new Error(TOO_LARGE_MESSAGE);
  }
  const lead = new Uint8Array(PROJECT_HEADER_BYTES + headerText.byteLength);
  lead.set(MAGIC_BYTES, 0);
  new DataView(lead.buffer).setUint32(8, headerText.byteLength, true);
  lead.set(headerText, PROJECT_HEADER_BYTES);
  return { lead, streams };
}

/** The project file of the open document, as one blob. */
export async function writeProject(app, options) {
  return projectBlob(await writeProjectParts(app, options));
}

/**
 * The blob of a project's parts; streams held elsewhere are fetched. A blob
 * copies what it is made of: it grows one stream per task, so that the
 * page draws in between instead of copying the whole file at once.
 */
export async function projectBlob({ lead, streams }) {
  const bytes = await Promise.all(streams.map((stream) => (typeof stream.bytes === 'function' ? stream.bytes() : stream)));
  const type = 'application/octet-stream';
  let blob = new Blob([lead], { type });
  for (const stream of bytes) {
    await new Promise((resolve) => setTimeout(resolve, 0));
    blob = new Blob([blob, stream], { type });
  }
  return blob;
}

// A uniform view of the file's bytes: a Blob (a File from a native read)
// is read slice by slice; byte arrays are viewed in place.
function byteSource(input) {
  if (typeof Blob !== 'undefined' && input instanceof Blob) {
    return {
      size: input.size,
      read: async (start, end) => new Uint8Array(await input.slice(start, end).arrayBuffer()),
      range: (start, end) => input.slice(start, end),
    };
  }
  let bytes;
  if (input instanceof ArrayBuffer) bytes = new Uint8Array(input);
  else if (ArrayBuffer.isView(input)) bytes = new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
  else throw damaged();
  return {
    size: bytes.byteLength,
    read: async (start, end) => bytes.subarray(start, end),
    range: (start, end) => bytes.subarray(start, end),
  };
}

function parseHeader(text) {
  try {
    return JSON.parse(text);
  } catch {
    throw damaged();
  }
}

export async function readProject(file, largestSide = DEFAULT_LARGEST_SIDE) {
  const source = byteSource(file);
  if (source.size < PROJECT_HEADER_BYTES || source.size > MAX_PROJECT_FILE_BYTES) throw damaged();
  const lead = await source.read(0, PROJECT_HEADER_BYTES);
  for (let i = 0; i < MAGIC_BYTES.length; i++) if (lead[i] !== MAGIC_BYTES[i]) throw damaged();

  const headerLength = new DataView(lead.buffer, lead.byteOffset, lead.byteLength).getUint32(8, true);
  const end = PROJECT_HEADER_BYTES + headerLength;
  if (headerLength === 0 || headerLength > MAX_PROJECT_JSON_BYTES || end >= source.size) throw damaged();

  const header = parseHeader(new TextDecoder('utf-8').decode(await source.read(PROJECT_HEADER_BYTES, end)));
  if (header === null || typeof header !== 'object' || Array.isArray(header)) throw damaged();
  if (!Array.isArray(header.layers) || !activeIndexIsValid(header.activeIndex, header.layers.length)) throw damaged();

  const { width, height } = header;
  const layerBytes = checkProjectSize(width, height, header.layers.length, largestSide);

  let offset = end;
  const ranges = header.layers.map((entry) => {
    if (layerEntryProblem(entry)) throw damaged();
    const { bytes } = entry;
    if (!Number.isInteger(bytes) || bytes < 1 || bytes > source.size - offset) throw damaged();
    const range = [offset, offset + bytes];
    offset += bytes;
    return range;
  });
  if (offset !== source.size) throw damaged();

  const layers = [];
  for (let i = 0; i < ranges.length; i++) {
    const entry = header.layers[i];
    const pixels = await inflateLayer(source.range(...ranges[i]), layerBytes);
    layers.push({ name: entry.name, visible: entry.visible, opacity: entry.opacity, blendMode: entry.blendMode, pixels });
  }
  return { width, height, activeIndex: header.activeIndex, layers };
}

// Some decompressors stop at the end of the zlib stream and ignore what
// follows it; this learns once whether this one refuses such bytes.
let trailingRefusal = null;
export function decompressorRefusesTrailingBytes() {
  trailingRefusal ??= (async () => {
    const emptyStreamAndOneMore = new Uint8Array([0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00]);
    try {
      const inflated = new Blob([emptyStreamAndOneMore]).stream().pipeThrough(new DecompressionStream('deflate'));
      await new Response(inflated).arrayBuffer();
      return false;
    } catch {
      return true;
    }
  })();
  return trailingRefusal;
}

export function adler32(bytes) {
  let a = 1;
  let b = 0;
  const n = bytes.length;
  for (let i = 0; i < n; ) {
    // 5552 bytes keep both sums below 2^32 between reductions.
    const stop = Math.min(n, i + 5552);
    for (; i < stop; i++) {
      a += bytes[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return ((b << 16) | a) >>> 0;
}

// A zlib stream's last four bytes are the Adler-32 of what it holds; with
// bytes after the stream's end they are something else.
function endsWithChecksumOf(lastFour, output) {
  if (lastFour.length !== 4) return false;
  const stored = ((lastFour[0] << 24) | (lastFour[1] << 16) | (lastFour[2] << 8) | lastFour[3]) >>> 0;
  return stored === adler32(output);
}

function keepLastFour(previous, slice) {
  const joined = new Uint8Array(previous.length + slice.length);
  joined.set(previous, 0);
  joined.set(slice, previous.length);
  return joined.slice(Math.max(0, joined.length - 4));
}

export async function inflateLayer(stream, size) {
  // A layer's compressed bytes are read from a file in one piece, then fed
  // to the decompressor in small views of them.
  const isBlob = typeof Blob !== 'undefined' && stream instanceof Blob;
  const source = byteSource(isBlob ? await stream.arrayBuffer() : stream);
  const refusesTrailing = await decompressorRefusesTrailingBytes();
  let output;
  try {
    output = new Uint8Array(size);
  } catch {
    throw damaged();
  }
  const decompressor = new DecompressionStream('deflate');
  const writer = decompressor.writable.getWriter();
  const reader = decompressor.readable.getReader();
  let stopped = false;
  let lastFour = new Uint8Array(0);

  const feeding = (async () => {
    for (let start = 0; start < source.size && !stopped; start += INFLATE_SLICE) {
      const stop = Math.min(source.size, start + INFLATE_SLICE);
      const slice = await source.read(start, stop);
      if (stop > source.size - 4) lastFour = keepLastFour(lastFour, slice);
      await writer.write(slice);
    }
    if (!stopped) await writer.close();
  })();
  // Its failures also fail the readable side, which reports them below.
  feeding.catch(() => {});

  let filled = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (filled + value.byteLength > size) throw damaged();
      output.set(value, filled);
      filled += value.byteLength;
    }
    await feeding;
  } catch {
    stopped = true;
    reader.cancel().catch(() => {});
    writer.abort().catch(() => {});
    throw damaged();
  }
  if (filled !== size) throw damaged();
  if (!refusesTrailing && !endsWithChecksumOf(lastFour, output)) throw damaged();
  return output;
}
