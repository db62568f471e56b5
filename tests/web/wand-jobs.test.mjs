// The wand's jobs on a worker: the pixels handed over, the answer's arrays
// handed back, failures as rejections, a worker that dies replaced, and a
// page that refuses workers doing the work itself. The worker here is a
// stand-in that runs the real worker program (wand-worker.js) in-process.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { wandSelection } from '../../web/src/selection/wand-selection.js';

const started = [];
let refuse = false;

// What the real worker program sees as `self`; its answers go to the
// stand-in that posted the message being handled.
let answering = null;
globalThis.self = { postMessage: (data, transfer) => answering.answer(data, transfer) };
await import('../../web/src/selection/wand-worker.js');

class StandInWorker {
  constructor(url) {
    if (refuse) throw new DOMException('Workers are not allowed here.', 'SecurityError');
    this.url = url;
    this.sent = [];
    this.answers = [];
    started.push(this);
  }

  postMessage(data, transfer) {
    this.sent.push({ data, transfer });
    if (this.dies) {
      queueMicrotask(() => this.onerror({ message: 'out of memory', preventDefault() {} }));
      return;
    }
    queueMicrotask(() => {
      answering = this;
      globalThis.self.onmessage({ data });
    });
  }

  answer(data, transfer) {
    this.answers.push({ data, transfer });
    queueMicrotask(() => this.onmessage({ data }));
  }

  terminate() {
    this.terminated = true;
  }
}

globalThis.__WORKER_SOURCES__ = { wand: 'self.onmessage = () => {};' };
globalThis.Worker = StandInWorker;
const { runWandSelection } = await import('../../web/src/selection/wand-jobs.js');

function job(extra = {}) {
  const data = new Uint8ClampedArray(4 * 3 * 4);
  data.fill(255);
  data.set([0, 0, 0, 255], (1 * 4 + 1) * 4);
  return { data, width: 4, height: 3, px: 0, py: 0, tolerance: 0, constraint: null, ...extra };
}

test('a job goes to the worker with its pixels handed over and comes back as wandSelection answers', async () => {
  const expected = wandSelection(job());
  const sent = job();
  const result = await runWandSelection(sent);
  assert.deepEqual(result, expected);
  const [worker] = started;
  assert.match(worker.url, /^blob:/);
  assert.deepEqual(worker.sent[0].transfer, [sent.data.buffer], 'the pixels are handed over');
  const { selection, outline } = worker.answers[0].data.result;
  assert.deepEqual(worker.answers[0].transfer, [selection.mask.buffer, outline.starts.buffer, outline.xy.buffer]);
  // A constraint goes along as it is; nothing of it is handed over.
  const constraint = { x: 0, y: 0, w: 2, h: 3, mask: Uint8Array.of(1, 1, 1, 0, 1, 1) };
  assert.deepEqual(await runWandSelection(job({ constraint })), wandSelection(job({ constraint })));
  assert.equal(worker.sent[1].transfer.length, 1);
  assert.equal(started.length, 1, 'one worker serves every job');
});

test('pixels that are a view into a larger buffer are copied before they are handed over', async () => {
  const { data } = job();
  const larger = new Uint8ClampedArray(data.length + 8);
  larger.set(data, 8);
  const view = larger.subarray(8);
  await runWandSelection(job({ data: view }));
  const { transfer } = started[0].sent.at(-1);
  assert.notEqual(transfer[0], larger.buffer, 'the larger buffer stays with the page');
  assert.equal(transfer[0].byteLength, data.length);
});

test('a job that fails rejects with the reason; a worker that dies is replaced for the next job', async () => {
  // A negative width fails inside the worker, where the region is made.
  await assert.rejects(runWandSelection(job({ width: -4 })), /^Error: The magic wand failed: .*length/i);
  started[0].dies = true;
  await assert.rejects(runWandSelection(job()), /The magic wand failed: out of memory/);
  assert.equal(started[0].terminated, true);
  assert.deepEqual(await runWandSelection(job()), wandSelection(job()));
  assert.equal(started.length, 2);
});

test('a page that refuses workers does the work itself', async () => {
  refuse = true;
  const fresh = await import('../../web/src/selection/wand-jobs.js?refused');
  const count = started.length;
  assert.deepEqual(await fresh.runWandSelection(job()), wandSelection(job()));
  assert.equal(started.length, count);
  refuse = false;
});
