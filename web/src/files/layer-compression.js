// Compresses layer read-backs into zlib streams, each layer on its own
// worker where the page can start workers, so a save of many large layers
// uses several cores. Each stream keeps its layer's position.

// The worker's whole program: one zlib stream per message.
const WORKER_SOURCE = `
onmessage = async (event) => {
  const { id, bytes } = event.data;
  try {
    const compressor = new CompressionStream('deflate');
    const writer = compressor.writable.getWriter();
    writer.write(bytes).catch(() => {});
    writer.close().catch(() => {});
    const stream = new Uint8Array(await new Response(compressor.readable).arrayBuffer());
    postMessage({ id, stream }, [stream.buffer]);
  } catch (error) {
    postMessage({ id, error: String((error && error.message) || error) });
  }
};`;

export async function compressOnThisThread(bytes) {
  const compressor = new CompressionStream('deflate');
  const writer = compressor.writable.getWriter();
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  return new Uint8Array(await new Response(compressor.readable).arrayBuffer());
}

function workersAvailable() {
  return typeof Worker === 'function' && typeof URL?.createObjectURL === 'function' && typeof Blob === 'function';
}

// Workers are started on the first save and kept for later ones.
const idle = [];
let workerUrl = null;
let started = 0;
let nextId = 1;
const waiting = [];

function maxWorkers() {
  const cores = globalThis.navigator?.hardwareConcurrency ?? 4;
  return Math.max(1, Math.min(8, cores - 1));
}

function takeWorker() {
  if (idle.length > 0) return Promise.resolve(idle.pop());
  if (started < maxWorkers()) {
    workerUrl ??= URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));
    started += 1;
    return Promise.resolve(new Worker(workerUrl));
  }
  return new Promise((resolve) => waiting.push(resolve));
}

function returnWorker(worker) {
  const next = waiting.shift();
  if (next) next(worker);
  else idle.push(worker);
}

function retireWorker(worker) {
  worker.terminate();
  started -= 1;
  const next = waiting.shift();
  if (next) takeWorker().then(next);
}

async function compressOnWorker(bytes) {
  const worker = await takeWorker();
  const id = nextId++;
  return new Promise((resolve, reject) => {
    const done = (settle, value, keep) => {
      worker.onmessage = null;
      worker.onerror = null;
      if (keep) returnWorker(worker);
      else retireWorker(worker);
      settle(value);
    };
    worker.onmessage = (event) => {
      if (event.data.id !== id) return;
      if (event.data.error) done(reject, new Error(`Could not compress a layer: ${event.data.error}`), true);
      else done(resolve, event.data.stream, true);
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      done(reject, new Error(`Could not compress a layer: ${event.message || 'the worker failed'}`), false);
    };
    // The read-back is handed over, not copied; the caller no longer needs it.
    worker.postMessage({ id, bytes }, [bytes.buffer]);
  });
}

/** Compresses every byte array concurrently; the streams keep the input order. */
export function compressLayers(pixelArrays) {
  const compress = workersAvailable() ? compressOnWorker : compressOnThisThread;
  return Promise.all(pixelArrays.map((bytes) => compress(bytes)));
}
