// Files whose bytes a native command holds under a transfer token come into
// the page through the file workers. A PNG image or a project is decoded
// while its bytes still arrive: the open that follows takes that work
// instead of starting its own, and can begin before the last byte is in.
import { runFileJob, startFileJob, workersAvailable } from './file-workers.js';
import { isPngName, isProjectName } from './file-names.js';
import { startProjectRead } from './project-reading.js';
import { DEFAULT_LARGEST_SIDE } from './project-format.js';
import { NOT_ARRIVED } from '../platform/file-transfer.js';
import { nextTask } from '../platform/next-frame.js';

// Work that nobody asked for (the user declined to open the file after
// all) lets its pixels go after this long.
const UNCLAIMED_MS = 30000;
const FILE_SLICE_BYTES = 4 * 1024 * 1024;

const earlyWork = new WeakMap(); // file object -> {kind, largestSide, work}
let largestSideOf = () => DEFAULT_LARGEST_SIDE;

/** largestSide(): the renderer's limit on a side, which decodes started early apply. */
export function configureFileLoading({ largestSide }) {
  largestSideOf = largestSide;
}

/**
 * A file whose bytes are still arriving while its decode runs: name, type,
 * size and nativePath (when native) as a File has them; fileOf() gives the
 * File once the bytes are in.
 */
export class IncomingFile {
  #bytes;
  #file = null;

  constructor({ name, type, size, nativePath, bytes }) {
    this.name = name;
    this.type = type;
    this.size = size;
    if (nativePath !== undefined) this.nativePath = nativePath;
    this.#bytes = bytes;
  }

  // Made once, when first asked for: a File of many MiB costs the page's
  // thread a while to make, which the open's own work need not wait for;
  // it is made of slices, one a task, so that the window draws between.
  file() {
    this.#file ??= this.#bytes.then(async (bytes) => {
      const slices = [];
      for (let at = 0; at < bytes.byteLength; at += FILE_SLICE_BYTES) {
        if (at > 0) await nextTask();
        slices.push(new Blob([bytes.subarray(at, at + FILE_SLICE_BYTES)]));
      }
      const file = new File(slices, this.name, { type: this.type });
      if (this.nativePath !== undefined) file.nativePath = this.nativePath;
      return file;
    });
    return this.#file;
  }
}

/** The File of a file object: itself, or an IncomingFile's once its bytes are in. */
export function fileOf(file) {
  return file instanceof IncomingFile ? file.file() : Promise.resolve(file);
}

/**
 * Starts a PNG decode of source on three workers: one reads, one inflates,
 * one converts rows, each on its piece as soon as it arrives; the page's
 * thread hands the pieces from one to the next. {decode}: the final
 * pixels event, which carries every stage's failure; {begun}: the image's
 * {width, height} once a part of its pixels has decoded (the file is no
 * empty promise of a size); {reading}: settles once every byte was read,
 * after the {type: "bytes"} event (to onEvent) when keepFile is set.
 */
export function startPngDecode({ source, name, keepFile, largestSide }, onEvent = () => {}) {
  const message = { type: 'png', source, name, keepFile, largestSide };
  let announce;
  const begun = new Promise((resolve) => { announce = resolve; });
  if (!workersAvailable()) {
    const decode = runFileJob(message, [], onEvent);
    return { decode, begun, reading: decode.catch(() => {}) };
  }
  const pass = (to) => (event) => to.send(event, event.data ? [event.data.buffer] : []);
  const rows = startFileJob({ type: 'png-rows' }, [], (event) => {
    if (event.type === 'progress') announce({ width: event.width, height: event.height });
  });
  const toRows = pass(rows);
  const inflate = startFileJob({ type: 'png-inflate' }, [], (event) => {
    if (event.type === 'stage') toRows(event);
    else if (event.type === 'enough') reader.send({ stop: true });
  });
  const toInflate = pass(inflate);
  const reader = startFileJob({ ...message, staged: true }, [], (event) => {
    if (event.type === 'stage') toInflate(event);
    else onEvent(event);
  });
  inflate.done.catch(() => {});
  return { decode: rows.done, begun, reading: reader.done.catch(() => {}) };
}

// Starts the work that a file of this kind gets while it arrives:
// {work (kept for the open), finished (settles with the work)}; its bytes
// go to onBytes, once they are all in.
function startEarlyWork(kind, message, onBytes) {
  const onEvent = (event) => {
    if (event.type === 'bytes') onBytes(event.bytes);
  };
  if (kind === 'png') {
    const started = startPngDecode({ ...message, keepFile: true }, onEvent);
    return { work: started, reading: started.reading, finished: started.decode };
  }
  const read = startProjectRead({ ...message, keepFile: true }, onEvent);
  return { work: read, reading: read.done.catch(() => {}), finished: read.done };
}

/**
 * The file of the bytes held under token (size bytes, when known), named
 * name, of MIME type fileType and carrying nativePath when given: a File,
 * or for a PNG image or a project an IncomingFile whose decode has begun.
 */
export async function loadTransferredFile({ token, size, name, fileType = '', nativePath }) {
  const source = { token };
  const kind = isPngName(name) ? 'png' : isProjectName(name) ? 'project' : null;
  if (!kind) {
    const { bytes } = await runFileJob({ type: 'read', source });
    const file = new File([bytes], name, { type: fileType });
    if (nativePath !== undefined) file.nativePath = nativePath;
    return file;
  }
  const largestSide = largestSideOf();
  let arrived;
  const bytes = new Promise((resolve, reject) => { arrived = { resolve, reject }; });
  bytes.catch(() => {});
  const early = startEarlyWork(kind, { source, size, largestSide }, (all) => arrived.resolve(all));
  // Bytes that never arrive fail whatever waits for them, with the work's
  // own reason when it has one.
  early.reading.then(() => early.finished.then(() => arrived.reject(new Error(NOT_ARRIVED)), (error) => arrived.reject(new Error(error.message))));
  const file = new IncomingFile({ name, type: fileType, size, nativePath, bytes });
  earlyWork.set(file, { kind, largestSide, work: early.work });
  early.finished.then(() => setTimeout(() => earlyWork.delete(file), UNCLAIMED_MS), () => {});
  return file;
}

/**
 * The work started with the file's bytes, once ("png": what startPngDecode
 * answers; "project": the project read), or null: later opens, and opens
 * under another size limit, start afresh.
 */
export function takeEarlyWork(file, kind, largestSide) {
  const found = earlyWork.get(file);
  earlyWork.delete(file);
  return found && found.kind === kind && found.largestSide === largestSide ? found.work : null;
}
