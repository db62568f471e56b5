// Runs file jobs (file-jobs.js) on workers, so that reading, inflating and
// decoding never hold up the page's thread; where the page cannot start
// the worker script, the same jobs run here.
import { runJob } from './file-jobs.js';

/* global __OXA_FILE_WORKER__ */
const WORKER_URL = typeof __OXA_FILE_WORKER__ === 'string' ? __OXA_FILE_WORKER__ : null;
const MAX_IDLE = 8;

export const workersAvailable = () => WORKER_URL !== null && typeof Worker === 'function';

// At most this many jobs run at once; later ones wait for a worker. A
// decode needs up to three at once, so there are never fewer.
export function maxWorkers() {
  const cores = globalThis.navigator?.hardwareConcurrency ?? 4;
  return Math.max(3, Math.min(12, cores - 1));
}

const idle = [];
const waiting = [];
let running = 0;
let nextId = 1;

function whenWorkerFree(start) {
  if (running < maxWorkers()) {
    running += 1;
    start(idle.pop() ?? new Worker(WORKER_URL));
  } else {
    waiting.push(start);
  }
}

function workerDone(worker, keep) {
  if (!keep) worker.terminate();
  const next = waiting.shift();
  if (next) {
    next(keep ? worker : new Worker(WORKER_URL));
    return;
  }
  running -= 1;
  if (keep && idle.length < MAX_IDLE) idle.push(worker);
  else if (keep) worker.terminate();
}

function failureOf(event) {
  const error = new Error(event.message);
  error.kind = event.kind;
  return error;
}

/**
 * Starts one job. onEvent(event) sees every event before the last; `done`
 * resolves with the last one ({final: true}) or rejects with an Error
 * carrying the job's message and its kind. send(message, transfer) hands
 * the running job more input (queued until it has a worker).
 */
export function startFileJob(message, transfer = [], onEvent = () => {}) {
  const id = nextId++;
  const job = { ...message, id };
  let settle;
  const done = new Promise((resolve, reject) => {
    settle = (event) => (event.type === 'error' ? reject(failureOf(event)) : resolve(event));
  });
  done.catch(() => {});
  const deliver = (event) => {
    if (event.final) settle(event);
    else onEvent(event);
  };

  if (!workersAvailable()) {
    const inbox = { onmessage: null };
    runJob(job, (event) => deliver(event), inbox);
    return {
      done,
      send(more) {
        queueMicrotask(() => inbox.onmessage?.({ ...more, id }));
      },
    };
  }

  let worker = null;
  const queued = [];
  whenWorkerFree((given) => {
    worker = given;
    worker.onmessage = (e) => {
      if (e.data.id !== id) return;
      if (e.data.final) {
        worker.onmessage = null;
        worker.onerror = null;
        workerDone(worker, true);
      }
      deliver(e.data);
    };
    worker.onerror = (e) => {
      e.preventDefault?.();
      worker.onmessage = null;
      worker.onerror = null;
      workerDone(worker, false);
      settle({ type: 'error', kind: 'worker', message: e.message || 'The file worker failed.' });
    };
    worker.postMessage(job, transfer);
    for (const [more, moreTransfer] of queued.splice(0)) worker.postMessage(more, moreTransfer);
  });
  return {
    done,
    send(more, moreTransfer = []) {
      const follow = { ...more, id, follow: true };
      if (worker) worker.postMessage(follow, moreTransfer);
      else queued.push([follow, moreTransfer]);
    },
  };
}

/** startFileJob's `done` alone. */
export function runFileJob(message, transfer = [], onEvent = () => {}) {
  return startFileJob(message, transfer, onEvent).done;
}
