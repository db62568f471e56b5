// The work that the file workers do for the page, as jobs: one message in,
// events out through post(message, transfer), the last one marked final.
// The same code runs on the page's thread where no worker can be started
// (tests, other hosts).
import { TransferError, openByteSource } from './byte-sources.js';
import { PngChunks, PngUnsupportedError, decodePng, finishedRows, pieceCollector, pngInflater } from './png-decode.js';
import { PngRows, filteredSize } from './png-rows.js';
import { exrHeaderProblem, imageSizeProblem } from './image-size.js';
import { PROJECT_HEADER_BYTES, SIZE_MESSAGE, damaged, projectHeaderLength, projectLayout } from './project-format.js';
import { layerInflater } from './layer-inflate.js';
import { FloatType } from 'three';
import { EXRLoader } from 'three/examples/jsm/loaders/EXRLoader.js';

class RefusedImage extends Error {}

function failureKind(error) {
  if (error instanceof PngUnsupportedError) return 'unsupported';
  if (error instanceof RefusedImage || error?.message === SIZE_MESSAGE) return 'refused';
  if (error instanceof TransferError) return 'transfer';
  return 'damaged';
}

const failure = (id, error) => ({ id, type: 'error', final: true, kind: failureKind(error), message: String(error?.message ?? error) });

// An array's own buffer can be handed over; a view into a larger one is copied.
const movable = (bytes) => (bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes : bytes.slice());

function joined(pieces, size) {
  const all = new Uint8Array(size);
  let at = 0;
  for (const piece of pieces) {
    all.set(piece, at);
    at += piece.byteLength;
  }
  return all;
}

/**
 * Reads the whole source, handing every piece to each(piece) as it comes;
 * with keepFile the file's bytes then go to the page in one piece,
 * {type: "bytes", bytes}. (A File made here would cost the page's thread
 * more to receive than one made there.)
 */
async function readSource(message, post, each = () => {}) {
  const { pieces } = await openByteSource(message.source);
  const kept = [];
  let size = 0;
  for await (const piece of pieces) {
    if (message.keepFile) {
      kept.push(piece);
      size += piece.byteLength;
    }
    each(piece);
  }
  if (message.keepFile) {
    const bytes = joined(kept, size);
    post({ id: message.id, type: 'bytes', bytes }, [bytes.buffer]);
  }
}

// Pieces handed from one loop to another: push and end on one side, the
// async iterable on the other; once that stops reading, pushes are dropped.
function pieceQueue() {
  const queue = [];
  let wake = null;
  let ended = false;
  let open = true;
  const wakeUp = () => {
    wake?.();
    wake = null;
  };
  return {
    push(piece) {
      if (!open) return;
      queue.push(piece);
      wakeUp();
    },
    end() {
      ended = true;
      wakeUp();
    },
    pieces: (async function* drain() {
      try {
        for (;;) {
          if (queue.length > 0) yield queue.shift();
          else if (ended) return;
          else await new Promise((resolve) => { wake = resolve; });
        }
      } finally {
        open = false;
        queue.length = 0;
      }
    })(),
  };
}

function sizeCheck(largestSide) {
  return (header) => {
    const problem = imageSizeProblem(header.width, header.height, largestSide);
    if (problem) throw new RefusedImage(problem);
  };
}

// A PNG decode on one thread; or, with message.staged, the reading stage
// of one on three threads: the image data goes out as {type: "stage",
// header | data | end | fail} events, which the page hands to a
// "png-inflate" job, whose events go on to a "png-rows" job, which answers
// the pixels. (Messages between workers through a MessageChannel arrive
// here hundreds of milliseconds late; through the page's thread they do
// not.) A {stop} message from the page ends the forwarding.
async function pngJob(message, post, inbox) {
  const { id } = message;
  const check = sizeCheck(message.largestSide);
  if (!message.staged) {
    const feed = pieceQueue();
    const decoding = decodePng(feed.pieces, { checkHeader: check });
    decoding.catch(() => {});
    await readSource(message, post, (piece) => feed.push(piece)).finally(() => feed.end());
    const { header, pixels } = await decoding;
    post({ id, type: 'pixels', final: true, width: header.width, height: header.height, pixels }, [pixels.buffer]);
    return;
  }
  const stage = (part, transfer) => post({ id, type: 'stage', ...part }, transfer);
  let forwarding = true;
  inbox.onmessage = () => { forwarding = false; };
  const collector = pieceCollector((piece) => stage({ data: piece }, [piece.buffer]));
  const chunks = new PngChunks({
    header(header) {
      check(header);
      stage({ header });
    },
    data: (part) => collector.push(part),
  });
  // A damaged image still reads to its end: the page may want the file.
  let refusal = null;
  try {
    await readSource(message, post, (piece) => {
      if (!forwarding || refusal) return;
      try {
        chunks.push(piece);
      } catch (error) {
        refusal = error;
      }
    });
    if (refusal) throw refusal;
    collector.flush();
    stage({ end: true });
  } catch (error) {
    stage({ fail: failure(id, error) });
  } finally {
    inbox.onmessage = null;
    post({ id, type: 'read', final: true });
  }
}

// The inflating stage: the reading stage's image data as messages, the
// inflated data on as {type: "stage", header | data | end | fail} events.
// {type: "enough"} tells the page that the reading stage may stop.
function pngInflateJob({ id }, post, inbox) {
  return new Promise((resolve) => {
    let inflater = null;
    let finished = false;
    const stage = (part, transfer) => post({ id, type: 'stage', ...part }, transfer);
    const finish = (part) => {
      if (finished) return;
      finished = true;
      stage(part);
      inbox.onmessage = null;
      post({ id, type: 'enough' });
      post({ id, type: 'inflated', final: true });
      resolve();
    };
    inbox.onmessage = (data) => {
      if (data.header) {
        stage({ header: data.header });
        inflater = pngInflater(data.header, {
          data(bytes) {
            const moved = movable(bytes);
            stage({ data: moved }, [moved.buffer]);
          },
        });
        inflater.done.then(() => finish({ end: true }), (error) => finish({ fail: failure(id, error) }));
      } else if (data.data) inflater?.write(data.data);
      else if (data.end) {
        if (inflater) inflater.end();
        else finish({ end: true });
      } else if (data.fail) finish({ fail: data.fail });
    };
  });
}

// The rows stage: inflated data as messages, the pixels to the page. Once
// a sixteenth of the image is in, {type: "progress", width, height} tells
// the page that the file holds a real image of that size.
function pngRowsJob({ id }, post, inbox) {
  return new Promise((resolve) => {
    let rows = null;
    let progressAt = Infinity;
    let taken = 0;
    const finish = (event, transfer) => {
      inbox.onmessage = null;
      post(event, transfer);
      resolve();
    };
    const settle = () => {
      try {
        const { header, pixels } = finishedRows(rows);
        finish({ id, type: 'pixels', final: true, width: header.width, height: header.height, pixels }, [pixels.buffer]);
      } catch (error) {
        finish(failure(id, error));
      }
    };
    inbox.onmessage = (data) => {
      if (data.header) {
        rows = new PngRows(data.header);
        progressAt = filteredSize(data.header) / 16;
      } else if (data.data) {
        rows.push(data.data);
        taken += data.data.byteLength;
        if (taken >= progressAt && !rows.failed) {
          progressAt = Infinity;
          post({ id, type: 'progress', width: rows.width, height: rows.height });
        }
        if (rows.complete || rows.failed) settle();
      } else if (data.fail) finish({ ...data.fail, id });
      else if (data.end) settle();
    };
  });
}

// The reading stage of a project: the file's bytes are checked as the
// reader's rules say, then each layer's stream goes to the page piece by
// piece as it arrives ({type: "stream", index, piece}, then {type:
// "stream-end", index}), for an "inflate" job of its own. message.size:
// the file's byte count when the source does not know it.
async function projectJob(message, post) {
  const { id, largestSide } = message;
  const opened = await openByteSource(message.source);
  let size = message.size ?? opened.size;
  let pieces = opened.pieces;
  if (size === null || size === undefined) {
    // Without the size no range can be checked before the end: read first.
    const all = [];
    for await (const piece of pieces) all.push(piece);
    size = all.reduce((sum, piece) => sum + piece.byteLength, 0);
    pieces = (async function* again() { yield* all; })();
  }
  let head = new Uint8Array(PROJECT_HEADER_BYTES);
  let headFilled = 0;
  let headerLength = null;
  let layout = null;
  let at = 0; // file offset of the next byte
  let layer = 0;
  let problem = null;
  const take = (piece) => {
    let offset = 0;
    while (!layout && offset < piece.length) {
      const count = Math.min(head.length - headFilled, piece.length - offset);
      head.set(piece.subarray(offset, offset + count), headFilled);
      headFilled += count;
      offset += count;
      at += count;
      if (headFilled < head.length) break;
      if (headerLength === null) {
        headerLength = projectHeaderLength(head, size);
        const grown = new Uint8Array(PROJECT_HEADER_BYTES + headerLength);
        grown.set(head, 0);
        head = grown;
      } else {
        layout = projectLayout(head.subarray(PROJECT_HEADER_BYTES), size, largestSide);
        const { ranges, ...rest } = layout;
        post({ id, type: 'layout', ...rest, streamBytes: ranges.map(([start, stop]) => stop - start) });
      }
    }
    while (layout && offset < piece.length) {
      const range = layout.ranges[layer];
      if (!range) throw damaged();
      const count = Math.min(range[1] - at, piece.length - offset);
      const part = piece.slice(offset, offset + count);
      post({ id, type: 'stream', index: layer, piece: part }, [part.buffer]);
      offset += count;
      at += count;
      if (at === range[1]) post({ id, type: 'stream-end', index: layer++ });
    }
  };
  // A damaged file still reads to its end: the page may want the file.
  await readSource({ ...message, source: { pieces } }, post, (piece) => {
    if (problem) return;
    try {
      take(piece);
    } catch (error) {
      problem = error;
    }
  });
  if (!problem && (at !== size || !layout)) problem = damaged();
  if (problem) throw problem;
  post({ id, type: 'read', final: true });
}

// Inflates one layer stream of message.size bytes from pieces handed over
// as {piece} messages, then {end} (or {abort}); answers the pixels, after
// {type: "progress"} once a sixteenth of them is in.
function inflateJob({ id, size }, post, inbox) {
  const inflater = layerInflater(size, { onProgress: () => post({ id, type: 'progress' }) });
  inbox.onmessage = (data) => {
    if (data.piece) inflater.write(data.piece);
    else if (data.end) inflater.end();
    else if (data.abort) inflater.abort();
  };
  return inflater.done.then(
    (pixels) => post({ id, type: 'pixels', final: true, pixels }, [pixels.buffer]),
    (error) => post(failure(id, error)),
  ).finally(() => { inbox.onmessage = null; });
}

// An OpenEXR image by three.js's loader in 32-bit floats, once its header
// passed the check that reads it as the loader will: {width, height,
// format, data}. A refusal is "refused"; the loader's own failures pass
// their message on as "exr".
async function exrJob(message, post) {
  const { pieces } = await openByteSource(message.source);
  const parts = [];
  let size = 0;
  for await (const piece of pieces) {
    parts.push(piece);
    size += piece.byteLength;
  }
  const bytes = joined(parts, size);
  const problem = exrHeaderProblem(bytes, message.largestSide);
  if (problem) throw new RefusedImage(problem);
  let exr;
  try {
    exr = new EXRLoader().setDataType(FloatType).parse(bytes.buffer);
  } catch (error) {
    post({ id: message.id, type: 'error', final: true, kind: 'exr', message: String(error?.message ?? error) });
    return;
  }
  const { width, height, format, data } = exr;
  post({ id: message.id, type: 'exr', final: true, width, height, format, data }, [data.buffer]);
}

// The whole file in one piece, read off the page's thread.
async function readJob(message, post) {
  let bytes = null;
  await readSource({ ...message, keepFile: true }, (event) => { bytes = event.bytes; });
  post({ id: message.id, type: 'bytes', final: true, bytes }, [bytes.buffer]);
}

const JOBS = {
  png: pngJob, 'png-inflate': pngInflateJob, 'png-rows': pngRowsJob, project: projectJob, inflate: inflateJob, exr: exrJob, read: readJob,
};

/**
 * Runs one job; every failure becomes its final {type: "error", kind,
 * message} event. inbox: {onmessage} that the job may set to take the
 * messages sent to it while it runs.
 */
export async function runJob(message, post, inbox = { onmessage: null }) {
  try {
    await JOBS[message.type](message, post, inbox);
  } catch (error) {
    post(failure(message.id, error));
  }
}
