// Runs a wand click's pixel work (wandSelection) on a worker where the
// page can start one, so the page keeps drawing while a large or
// fragmented region is filled and traced; elsewhere (Node's test runner)
// on this thread. Either way the answer comes as a promise.
import { wandSelection } from './wand-selection.js';

// The page's bundle carries each worker's program as text.
/* global __WORKER_SOURCES__ */
const workerSource = typeof __WORKER_SOURCES__ === 'object' ? __WORKER_SOURCES__.wand : null;

let worker = null;
let workerUrl = null;
let workerRefused = false;
let nextId = 1;
const waiting = new Map(); // id -> {resolve, reject}

function failAll(error) {
  for (const { reject } of waiting.values()) reject(error);
  waiting.clear();
}

function startWorker() {
  workerUrl ??= URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  const started = new Worker(workerUrl);
  started.onmessage = (event) => {
    const { id, result, error } = event.data;
    const entry = waiting.get(id);
    if (!entry) return;
    waiting.delete(id);
    if (error) entry.reject(new Error(`The magic wand failed: ${error}`));
    else entry.resolve(result);
  };
  // A worker that dies (out of memory, say) takes its jobs with it; the
  // next click starts a new one.
  started.onerror = (event) => {
    event.preventDefault?.();
    started.terminate();
    if (worker === started) worker = null;
    failAll(new Error(`The magic wand failed: ${event.message || 'its worker stopped'}`));
  };
  return started;
}

function onWorker(job) {
  const id = nextId++;
  const { data } = job;
  // The sampled pixels are handed over when they fill their own buffer.
  const whole = data.byteOffset === 0 && data.byteLength === data.buffer.byteLength;
  const pixels = whole ? data : data.slice();
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    worker.postMessage({ id, job: { ...job, data: pixels } }, [pixels.buffer]);
  });
}

function workersAvailable() {
  return !workerRefused && typeof workerSource === 'string' && typeof Worker === 'function'
    && typeof URL?.createObjectURL === 'function' && typeof Blob === 'function';
}

// job: as wandSelection's. The job's pixels may be handed to the worker
// and are not to be used afterwards.
export function runWandSelection(job) {
  if (workersAvailable()) {
    try {
      worker ??= startWorker();
    } catch {
      // A page that may not start workers does the work itself.
      workerRefused = true;
    }
    if (worker) return onWorker(job);
  }
  return Promise.resolve().then(() => wandSelection(job));
}
