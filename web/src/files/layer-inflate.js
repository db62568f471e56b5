// Inflating one project layer stream into its exact-size pixel array, from
// pieces that may still be arriving. The output is allocated once; the
// stream is stopped the moment it would overflow, so a stream that
// inflates to far more than the canvas costs no more than the canvas.
import { damaged } from './project-format.js';

// Deflate expands at most about 1032:1, so one write never makes more than
// about the layer's own size before the overflow check can stop it; small
// layers still get pieces large enough not to cost a write per few bytes.
const MIN_SLICE = 16384;
const MAX_SLICE = 262144;
const sliceFor = (size) => Math.max(MIN_SLICE, Math.min(MAX_SLICE, 2 ** Math.floor(Math.log2(Math.max(1, size / 1032)))));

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

/**
 * An inflater for one layer stream of `size` inflated bytes: write(piece)
 * as pieces arrive, end() after the last; `done` resolves with the pixels
 * or rejects with the damaged-project error. onProgress() is called once,
 * when a sixteenth of the pixels is in.
 */
export function layerInflater(size, { onProgress = () => {} } = {}) {
  let output;
  try {
    output = new Uint8Array(size);
  } catch {
    const refused = Promise.reject(damaged());
    refused.catch(() => {});
    return { write() {}, end() {}, abort() {}, done: refused };
  }
  const slice = sliceFor(size);
  const decompressor = new DecompressionStream('deflate');
  const writer = decompressor.writable.getWriter();
  const reader = decompressor.readable.getReader();
  let stopped = false;
  let writing = Promise.resolve();
  let lastFour = new Uint8Array(0);
  const keepLastFour = (piece) => {
    const joined = new Uint8Array(lastFour.length + Math.min(4, piece.length));
    joined.set(lastFour, 0);
    joined.set(piece.subarray(piece.length - Math.min(4, piece.length)), lastFour.length);
    lastFour = joined.slice(Math.max(0, joined.length - 4));
  };
  const queue = (step) => {
    writing = writing.then(() => (stopped ? undefined : step()));
    writing.catch(() => {});
  };

  const done = (async () => {
    const refusesTrailing = await decompressorRefusesTrailingBytes();
    let filled = 0;
    let progressAt = size / 16;
    try {
      for (;;) {
        const { done: ended, value } = await reader.read();
        if (ended) break;
        if (filled + value.byteLength > size) throw damaged();
        output.set(value, filled);
        filled += value.byteLength;
        if (filled >= progressAt) {
          progressAt = Infinity;
          onProgress();
        }
      }
      await writing;
    } catch {
      throw damaged();
    } finally {
      stopped = true;
      reader.cancel().catch(() => {});
      writer.abort().catch(() => {});
    }
    if (filled !== size) throw damaged();
    if (!refusesTrailing && !endsWithChecksumOf(lastFour, output)) throw damaged();
    return output;
  })();
  done.catch(() => {});

  return {
    done,
    write(piece) {
      if (piece.length === 0) return;
      keepLastFour(piece);
      for (let at = 0; at < piece.length; at += slice) {
        const part = piece.subarray(at, Math.min(piece.length, at + slice));
        queue(() => writer.write(part));
      }
    },
    end() {
      queue(() => writer.close());
    },
    // The stream will not be completed: the inflater fails.
    abort() {
      stopped = true;
      writer.abort().catch(() => {});
    },
  };
}

/** inflateLayer (stream bytes or a Blob, size): the layer's pixels, or the damaged-project error. */
export async function inflateLayer(stream, size) {
  const isBlob = typeof Blob !== 'undefined' && stream instanceof Blob;
  const bytes = isBlob ? new Uint8Array(await stream.arrayBuffer()) : stream;
  if (!ArrayBuffer.isView(bytes)) throw damaged();
  const inflater = layerInflater(size);
  inflater.write(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength));
  inflater.end();
  return inflater.done;
}
