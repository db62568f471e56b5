// Files whose bytes a native command holds under a transfer token come into
// the page through the file workers. A PNG image or a project is decoded
// while its bytes still arrive; the open that follows takes that work
// instead of starting its own.
import { runFileJob, workersAvailable } from './file-workers.js';
import { isPngName, isProjectName } from './file-names.js';
import { startProjectRead } from './project-reading.js';
import { DEFAULT_LARGEST_SIDE } from './project-format.js';

// Work that nobody asked for (the user declined to open the file after
// all) lets its pixels go after this long.
const UNCLAIMED_MS = 30000;

const pending = new WeakMap(); // File -> {kind, largestSide, work}
let largestSideOf = () => DEFAULT_LARGEST_SIDE;

/** largestSide(): the renderer's limit on a side, which decodes started early apply. */
export function configureFileLoading({ largestSide }) {
  largestSideOf = largestSide;
}

/**
 * Starts a PNG decode of source on three workers: one reads, one inflates,
 * one converts rows, each on its piece as soon as it arrives. {decode}: the
 * final pixels event, which carries every stage's failure; {begun}: the
 * image's {width, height} once a part of its pixels has decoded (the file
 * is no empty promise of a size); {reading}: settles once every byte was
 * read, after the {type: "file"} event (to onEvent) when keepFile is set.
 */
export function startPngDecode({ source, name, fileType, keepFile, largestSide }, onEvent = () => {}) {
  const message = { type: 'png', source, name, fileType, keepFile, largestSide };
  let announce;
  const begun = new Promise((resolve) => { announce = resolve; });
  const progress = (event) => {
    if (event.type === 'progress') announce({ width: event.width, height: event.height });
  };
  if (!workersAvailable()) {
    const decode = runFileJob(message, [], onEvent);
    return { decode, begun, reading: decode.catch(() => {}) };
  }
  const toInflater = new MessageChannel();
  const toRows = new MessageChannel();
  const reading = runFileJob({ ...message, inflatePort: toInflater.port1 }, [toInflater.port1], onEvent);
  runFileJob({ type: 'png-inflate', port: toInflater.port2, rowsPort: toRows.port1 }, [toInflater.port2, toRows.port1]).catch(() => {});
  const decode = runFileJob({ type: 'png-rows', port: toRows.port2 }, [toRows.port2], progress);
  return { decode, begun, reading: reading.catch(() => {}) };
}

function withPath(file, nativePath) {
  if (nativePath !== undefined) file.nativePath = nativePath;
  return file;
}

// Starts the work that a file of this name gets while it arrives:
// {work (kept for the open), finished (settles with the work)}.
function startEarlyWork(kind, message, onFile) {
  const onEvent = (event) => {
    if (event.type === 'file') onFile(event.file);
  };
  if (kind === 'png') {
    const started = startPngDecode({ ...message, keepFile: true }, onEvent);
    return { work: started, reading: started.reading, finished: started.decode };
  }
  const read = startProjectRead({ ...message, keepFile: true }, onEvent);
  return { work: read, reading: read.done.catch(() => {}), finished: read.done };
}

/**
 * The File of the bytes held under token (size bytes, when known), named
 * name, of MIME type fileType and carrying nativePath when given.
 */
export function loadTransferredFile({ token, size, name, fileType = '', nativePath }) {
  const source = { token };
  const kind = isPngName(name) ? 'png' : isProjectName(name) ? 'project' : null;
  if (!kind) {
    return runFileJob({ type: 'read', source, name, fileType }).then((event) => withPath(event.file, nativePath));
  }
  const largestSide = largestSideOf();
  return new Promise((resolve, reject) => {
    let file = null;
    const early = startEarlyWork(kind, { source, size, name, fileType, largestSide }, (arrived) => {
      file = withPath(arrived, nativePath);
      pending.set(file, { kind, largestSide, work: early.work });
      resolve(file);
    });
    early.finished.then(() => setTimeout(() => { if (file) pending.delete(file); }, UNCLAIMED_MS), () => {});
    // A file that never arrived fails the read; a damaged one fails its open.
    early.reading.then(() => {
      if (!file) early.finished.then(() => reject(new Error('The image data did not arrive. Try again.')), reject);
    });
  });
}

/**
 * The work started with the file's bytes, once ("png": what startPngDecode
 * answers; "project": the project read), or null: later opens, and opens
 * under another size limit, start afresh.
 */
export function takeEarlyWork(file, kind, largestSide) {
  const found = pending.get(file);
  pending.delete(file);
  return found && found.kind === kind && found.largestSide === largestSide ? found.work : null;
}

