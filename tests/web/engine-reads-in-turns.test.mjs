// Reads spread over turns still give every target's pixels as they were
// when the reads were asked for: a write or a dispose that comes first
// waits for the read.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { TargetWrites } from '../../web/src/engine/target-writes.js';
import { readAsyncInTurns, readInTurns } from '../../web/src/engine/reads-in-turns.js';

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

// A read that takes `ms` of the page's time, as a large read-back does.
const read = (target, log, ms = 40) => ({
  target,
  read: () => {
    const until = performance.now() + ms;
    while (performance.now() < until) { /* reading */ }
    log.push(target.name);
    if (target.disposed) throw new Error('read after dispose');
    return target.content;
  },
});

test('slow reads run one per turn, in order, with what each target held at the call', async () => {
  const gpu = fakeGpu();
  const [a, b, c] = ['a', 'b', 'c'].map(gpu.target);
  const log = [];
  const reading = readInTurns(gpu.writes, [read(a, log), read(b, log), read(c, log)]);
  assert.deepEqual(log, ['a'], 'the first read runs at once');
  gpu.draw(c);             // c is read before this draw changes it
  assert.deepEqual(log, ['a', 'c']);
  gpu.draw(a);             // already read: nothing to do
  c.dispose();             // already read
  assert.deepEqual(await reading, [10, 10, 10]);
  assert.deepEqual(log, ['a', 'c', 'b']);
  assert.equal(c.content, 11);
});

test('quick reads share a turn', async () => {
  const gpu = fakeGpu();
  const targets = ['a', 'b', 'c', 'd'].map(gpu.target);
  const log = [];
  const reading = readInTurns(gpu.writes, targets.map((t) => read(t, log, 0)));
  assert.deepEqual(log, ['a', 'b', 'c', 'd']);
  assert.deepEqual(await reading, [10, 10, 10, 10]);
});

test('a target disposed before its turn is read first, and nothing stays hooked afterwards', async () => {
  const gpu = fakeGpu();
  const [a, b] = ['a', 'b'].map(gpu.target);
  const originalDispose = b.dispose;
  const log = [];
  const reading = readInTurns(gpu.writes, [read(a, log), read(b, log)]);
  b.dispose();
  assert.equal(b.disposed, true);
  assert.deepEqual(await reading, [10, 10]);
  assert.equal(b.dispose, originalDispose);
  gpu.draw(a);
  assert.deepEqual(log, ['a', 'b'], 'no read after the reads ended');
});

test('two reads of one target both run before a write to it', async () => {
  const gpu = fakeGpu();
  const source = gpu.target('source');
  const log = [];
  const reading = readInTurns(gpu.writes, [read(source, log), read(source, log)]);
  gpu.draw(source);
  assert.deepEqual(await reading, [10, 10]);
});

test('a read that fails inside a write fails the whole read, after the write goes on', async () => {
  const gpu = fakeGpu();
  const [a, b] = ['a', 'b'].map(gpu.target);
  const failing = { target: b, read: () => { throw new Error('no memory'); } };
  const reading = readInTurns(gpu.writes, [read(a, []), failing]);
  gpu.draw(b);
  assert.equal(b.content, 11);
  await assert.rejects(reading, { message: 'no memory' });
});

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
