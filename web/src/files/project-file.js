// The ".oxap" project file (its rules are project-format.js): the writer,
// and the reader's entry point.
//
// Runs in the page and under node; both have CompressionStream and
// DecompressionStream.
import { compressLayers } from './layer-compression.js';
import {
  DEFAULT_LARGEST_SIDE, MAX_PROJECT_FILE_BYTES, MAX_PROJECT_JSON_BYTES, PROJECT_HEADER_BYTES, PROJECT_MAGIC,
  TOO_LARGE_MESSAGE, activeIndexIsValid, checkProjectSize, layerEntryProblem,
} from './project-format.js';
import { readProjectFile } from './project-reading.js';
import { nextTask } from '../platform/next-frame.js';

export {
  PROJECT_MAGIC, PROJECT_HEADER_BYTES, MAX_PROJECT_JSON_BYTES, MAX_PROJECT_FILE_BYTES, MAX_PROJECT_PIXELS,
  MAX_PROJECT_LAYERS, MAX_PROJECT_PIXEL_BYTES, DEFAULT_LARGEST_SIDE, SIZE_MESSAGE, TOO_LARGE_MESSAGE,
  DAMAGED_MESSAGE, checkProjectSize, layerEntryProblem,
} from './project-format.js';
export { adler32, decompressorRefusesTrailingBytes, inflateLayer } from './layer-inflate.js';

const MAGIC_BYTES = new TextEncoder().encode(PROJECT_MAGIC);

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
  // Each layer as it is now: read back asynchronously one after another
  // where the compositor can (a layer about to change is read at once),
  // all at once otherwise; each is compressed as soon as it is read.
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
 * The blob of a project's parts; streams held elsewhere are fetched, one
 * after another: the web view hands a download's pieces to the page's
 * thread, and several large downloads at once hold it for hundreds of
 * milliseconds at a time. A blob copies what it is made of: it grows one
 * stream per task, so that the page draws in between instead of copying
 * the whole file at once.
 */
export async function projectBlob({ lead, streams }) {
  const type = 'application/octet-stream';
  let blob = new Blob([lead], { type });
  for (const stream of streams) {
    const bytes = typeof stream.bytes === 'function' ? await stream.bytes() : stream;
    await nextTask();
    blob = new Blob([blob, bytes], { type });
  }
  return blob;
}

/**
 * readProject (file bytes or a Blob, largest side): {width, height,
 * activeIndex, layers: [{name, visible, opacity, blendMode, pixels}]}, its
 * layers inflated in parallel off the page's thread; or the size error or
 * the damaged-project error.
 */
export async function readProject(file, largestSide = DEFAULT_LARGEST_SIDE) {
  let layers = [];
  const layout = await readProjectFile(file, largestSide, {
    onLayout: (found) => { layers = found.layers.map((entry) => ({ ...entry, pixels: null })); },
    onLayer: (index, pixels) => { layers[index].pixels = pixels; },
  });
  return { width: layout.width, height: layout.height, activeIndex: layout.activeIndex, layers };
}
