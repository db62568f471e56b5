// Reading a project off the page's thread: one job reads and checks the
// file and hands each layer's stream over while it arrives; every layer is
// inflated by a job of its own, in parallel.
import { startFileJob } from './file-workers.js';
import { DAMAGED_MESSAGE, DEFAULT_LARGEST_SIDE } from './project-format.js';

const asError = (message) => new Error(message);

function sourceOf(file) {
  if (typeof Blob !== 'undefined' && file instanceof Blob) return { blob: file };
  if (file instanceof ArrayBuffer) return { bytes: new Uint8Array(file) };
  if (ArrayBuffer.isView(file)) return { bytes: new Uint8Array(file.buffer, file.byteOffset, file.byteLength) };
  return { bytes: new Uint8Array(0) };
}

/**
 * Starts reading a project. message: {source, size (when the source does
 * not know it), name, fileType, keepFile, largestSide}; onEvent sees
 * {type: "file"} with keepFile. Answers {layout, begun(index),
 * pixels(index), done}: promises of the checked layout, of a layer's
 * stream well under way (a sixteenth inflated), of each layer's pixels,
 * and of the end of it all. Every rejection carries one of the reader's
 * messages.
 */
export function startProjectRead(message, onEvent = () => {}) {
  let inflates = [];
  let progress = [];
  let settleLayout;
  const layout = new Promise((resolve, reject) => { settleLayout = { resolve, reject }; });
  layout.catch(() => {});
  const reader = startFileJob({ ...message, type: 'project' }, [], (event) => {
    if (event.type === 'layout') {
      progress = event.streamBytes.map(() => {
        let resolve;
        const promise = new Promise((done) => { resolve = done; });
        return { promise, resolve };
      });
      inflates = event.streamBytes.map((_, index) => startFileJob({ type: 'inflate', size: event.layerBytes }, [], () => progress[index].resolve()));
      settleLayout.resolve(event);
    } else if (event.type === 'stream') {
      inflates[event.index].send({ piece: event.piece }, [event.piece.buffer]);
    } else if (event.type === 'stream-end') {
      inflates[event.index].send({ end: true });
    } else {
      onEvent(event);
    }
  });
  const readFailure = reader.done.then(() => null, (error) => {
    // The reader's own failure is the one to report (a lost transfer is
    // not a damaged layer); streams that will not be completed stop.
    for (const inflate of inflates) inflate.send({ abort: true });
    settleLayout.reject(asError(error.message));
    return asError(error.message);
  });
  const pixels = (index) => inflates[index].done.then(
    (event) => event.pixels,
    async () => { throw (await readFailure) ?? asError(DAMAGED_MESSAGE); },
  );
  const done = (async () => {
    const found = await layout;
    await Promise.all(found.streamBytes.map((_, index) => pixels(index)));
    const failure = await readFailure;
    if (failure) throw failure;
    return found;
  })();
  done.catch(() => {});
  return { layout, begun: (index) => progress[index].promise, pixels, done };
}

/**
 * Reads a project (bytes or a Blob) and hands over its checked layout
 * (onLayout: {width, height, activeIndex, layers, layerBytes}), then for
 * each layer word that its stream inflates well (onLayerBegun(index)) and
 * its pixels once ready (onLayer(index, pixels)). Resolves with the
 * layout. read: a read of the same file already started
 * (startProjectRead), whose results are taken instead.
 */
export async function readProjectFile(file, largestSide = DEFAULT_LARGEST_SIDE, handlers = {}, read = null) {
  const { onLayout = () => {}, onLayerBegun = () => {}, onLayer = () => {} } = handlers;
  const started = read ?? startProjectRead({ source: sourceOf(file), largestSide });
  const layout = await started.layout;
  onLayout(layout);
  let settled = false;
  try {
    await Promise.all(layout.streamBytes.map((_, index) => {
      started.begun(index).then(() => { if (!settled) onLayerBegun(index); });
      return started.pixels(index).then((pixels) => { if (!settled) onLayer(index, pixels); });
    }));
    await started.done;
  } finally {
    settled = true;
  }
  return layout;
}
