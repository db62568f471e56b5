// Reads spread over turns still give every target's pixels as they were
// when the reads were asked for: a write or a dispose that comes first
// waits for the read.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { TargetWrites } from '../../web/src/engine/target-writes.js';
import { readAsyncInTurns } from '../../web/src/engine/reads-in-turns.js';

// A renderer whose draws set the bound target's content.
function fakeGpu() {
  let bound = null;
  const renderer = {
    getRenderTarget: () => bound,
    render: () => { bound.content += 1; },
    clear: () => { bound.content = 0; },
  };
  const writes = new TargetWrites();
  writes.install(renderer);
  const target = (name) => {
    const made = { name, content: 10, width: 4, height: 4, disposed: false, viewport: null, texture: {} };
    made.dispose = () => { made.disposed = true; };
    return made;
  };
  const draw = (into) => { bound = into; renderer.render(); };
  return { writes, target, draw, renderer };
}

// An asynchronous read as readPixelsAsync makes it: its answer comes later
// and is what the target held at the call; a write meanwhile first makes a
// copy through the write guard, and the answer comes from that copy.
const asyncRead = (gpu, target, log) => ({
  target,
  read: () => {
    log.push(target.name);
    let copy = null;
    const unguard = gpu.writes.guardNextWrite(target, () => { copy = target.content; });
    return new Promise((resolve) => setTimeout(() => {
      unguard();
      resolve(copy ?? (target.disposed ? 'read after dispose' : target.content));
    }, 5));
  },
});

test('asynchronous reads run one after another with what each target held at the start', async () => {
  const gpu = fakeGpu();
  const [a, b, c, d] = ['a', 'b', 'c', 'd'].map(gpu.target);
  const log = [];
  const arrived = [];
  const reading = readAsyncInTurns(gpu.writes, [a, b, c, d].map((t) => asyncRead(gpu, t, log)),
    (index, value) => { arrived.push(index); });
  assert.deepEqual(log, ['a'], 'only the first read starts at once');
  // c is about to change before its turn: its read starts now and its copy
  // is made before this very write lands.
  gpu.draw(c);
  assert.deepEqual(log, ['a', 'c']);
  // d is disposed before its turn: read first, from a copy made before.
  d.dispose();
  assert.equal(d.disposed, true);
  assert.deepEqual(await reading, [10, 10, 10, 10]);
  assert.deepEqual(log, ['a', 'c', 'd', 'b']);
  assert.deepEqual(arrived, [0, 1, 2, 3], 'the values are handed on in the jobs\' order');
  assert.equal(c.content, 11, 'the write landed');
  gpu.draw(b);
  assert.deepEqual(log, ['a', 'c', 'd', 'b'], 'nothing is watched once the reads are done');
});

test('asynchronous reads stop when told to, and the ones not started never start', async () => {
  const gpu = fakeGpu();
  const targets = ['a', 'b', 'c'].map(gpu.target);
  const log = [];
  const values = await readAsyncInTurns(gpu.writes, targets.map((t) => asyncRead(gpu, t, log)), (index) => index < 1);
  assert.deepEqual(log, ['a', 'b']);
  assert.deepEqual([...values], [10, 10, undefined]);
});
