// A whole PNG decode from a stream of byte pieces, in three stages that can
// each run on a thread of their own: the chunk layer (png-chunks.js), the
// inflater below, and the rows (png-rows.js). Every stage starts on its
// piece as soon as it arrives.
import { PngChunks, PngFormatError, PngUnsupportedError } from './png-chunks.js';
import { PngRows, filteredSize } from './png-rows.js';

// Image data is handed to the decompressor in pieces that grow from the
// first size to the largest: files arrive in 8 KiB reads, and fewer,
// larger writes cost less, while a small first piece starts it sooner.
const FIRST_PIECE = 1 << 16;
const INFLATE_PIECE = 1 << 20;

/**
 * Collects the image data of a PNG into pieces (up to INFLATE_PIECE
 * bytes): push(view) copies, each full piece goes to onPiece(bytes),
 * flush() sends what is left.
 */
export function pieceCollector(onPiece) {
  let piece = null;
  let filled = 0;
  let next = FIRST_PIECE;
  return {
    push(part) {
      for (let at = 0; at < part.length; ) {
        if (!piece) {
          piece = new Uint8Array(next);
          next = Math.min(INFLATE_PIECE, next * 4);
        }
        const take = Math.min(piece.length - filled, part.length - at);
        piece.set(part.subarray(at, at + take), filled);
        filled += take;
        at += take;
        if (filled === piece.length) this.flush();
      }
    },
    flush() {
      if (filled > 0) onPiece(filled === piece.length ? piece : piece.subarray(0, filled));
      piece = null;
      filled = 0;
    },
  };
}

/**
 * Inflates the image data of one PNG whose header is known. sink.data(bytes)
 * receives the inflated data until all the rows' bytes are out; `done`
 * settles then, or when the data has ended: it rejects with PngFormatError
 * when the data is damaged or cut short before the last row's bytes.
 */
export function pngInflater(header, sink) {
  const needed = filteredSize(header);
  let produced = 0;
  const stream = new DecompressionStream('deflate');
  const writer = stream.writable.getWriter();
  const reader = stream.readable.getReader();
  let writing = Promise.resolve();
  const enough = () => produced >= needed;

  const done = (async () => {
    try {
      while (!enough()) {
        const { done: ended, value } = await reader.read();
        if (ended) break;
        produced += value.byteLength;
        sink.data(value);
      }
    } catch {
      // Damage after the last row's bytes does not matter: the web view's
      // decoder shows such an image too.
      if (!enough()) throw new PngFormatError('damaged image data');
    } finally {
      writer.abort().catch(() => {});
      reader.cancel().catch(() => {});
    }
    if (!enough()) throw new PngFormatError('the image data is cut short');
  })();
  done.catch(() => {});

  return {
    done,
    wantsMore: () => !enough(),
    write(bytes) {
      writing = writing.then(() => writer.write(bytes)).catch(() => {});
    },
    end() {
      writing = writing.then(() => writer.close()).catch(() => {});
    },
    // Settles when the queued writes are taken, so a reader can pace itself.
    drained: () => writing,
  };
}

/**
 * The three stages on this thread. source: an async iterable of Uint8Array
 * pieces of the file; the decode stops taking pieces once the last row is
 * in. checkHeader(header) may throw to refuse the image before any pixel
 * is decoded; its error passes through. Resolves with {header, pixels}
 * (premultiplied RGBA, bottom row first); rejects with PngUnsupportedError
 * for a file only the web view decodes as it shows it, and with
 * PngFormatError for a damaged one.
 */
export async function decodePng(source, { checkHeader = () => {} } = {}) {
  let rows = null;
  let inflater = null;
  let collector = null;
  const chunks = new PngChunks({
    header(header) {
      checkHeader(header);
      rows = new PngRows(header);
      inflater = pngInflater(header, { data: (bytes) => rows.push(bytes) });
      collector = pieceCollector((piece) => inflater.write(piece));
    },
    data: (part) => collector.push(part),
  });
  for await (const bytes of source) {
    chunks.push(bytes);
    if (inflater) {
      await Promise.race([inflater.drained(), inflater.done]);
      if (!inflater.wantsMore() || rows.failed) break;
    }
  }
  if (!inflater) throw new PngFormatError('no image data');
  collector.flush();
  inflater.end();
  await inflater.done;
  return finishedRows(rows);
}

/** The rows' outcome once the image data has ended: {header, pixels}, or a PngFormatError. */
export function finishedRows(rows) {
  if (!rows) throw new PngFormatError('no image data');
  if (rows.failed) throw new PngFormatError('bad row filter');
  if (!rows.complete) throw new PngFormatError('the image data is cut short');
  return { header: rows.header, pixels: rows.pixels };
}

export { PngChunks, PngFormatError, PngUnsupportedError };
