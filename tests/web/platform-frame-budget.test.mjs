// Pieces of work that share a frame budget: none is lost or reordered, and
// once the budget is spent the rest wait for the next frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { frameBudgetTurn } from '../../web/src/platform/frame-budget.js';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

// Runs body(frames) with a requestAnimationFrame that only queues its
// callbacks in frames: the test draws each frame by calling one.
async function withQueuedFrames(body) {
  const frames = [];
  globalThis.requestAnimationFrame = (callback) => frames.push(callback);
  try {
    await body(frames);
  } finally {
    delete globalThis.requestAnimationFrame;
    await settle();
  }
}

test('pieces go on in the order they asked, at once within the budget and after a frame beyond it', { timeout: 5000 }, () => withQueuedFrames(async (frames) => {
  let clock = 1000;
  const now = () => clock;
  const started = [];
  const piece = (name) => frameBudgetTurn(now).then(() => started.push(name));

  // No frame drawn yet: every piece waits for one.
  const first = [piece('a'), piece('b'), piece('c')];
  await Promise.resolve();
  assert.deepEqual(started, []);
  assert.equal(frames.length, 1, 'one frame is asked for, whoever waits');
  frames.shift()();
  await Promise.all(first);
  assert.deepEqual(started, ['a', 'b', 'c']);

  // Within the budget since that frame: at once.
  clock += 5;
  await piece('d');
  assert.deepEqual(started, ['a', 'b', 'c', 'd']);

  // Beyond it: the next pieces wait for the next frame, still in order.
  clock += 30;
  const later = [piece('e'), piece('f')];
  await Promise.resolve();
  assert.deepEqual(started, ['a', 'b', 'c', 'd']);
  frames.shift()();
  await Promise.all(later);
  assert.deepEqual(started, ['a', 'b', 'c', 'd', 'e', 'f']);
}));

test('the time pieces take counts: once they have taken the budget, the rest wait for the next frame', { timeout: 5000 }, () => withQueuedFrames(async (frames) => {
  let clock = 10_000;
  const now = () => clock;
  const started = [];
  // Each piece holds the thread for 12 ms once its turn comes.
  const piece = (name) => frameBudgetTurn(now).then(() => {
    started.push(name);
    clock += 12;
  });
  const all = ['a', 'b', 'c', 'd', 'e'].map(piece);
  const frameThenSettle = async () => {
    assert.equal(frames.length, 1);
    frames.shift()();
    for (let i = 0; i < 5; i++) await settle();
  };
  await frameThenSettle();
  assert.deepEqual(started, ['a', 'b'], 'a and b take 24 ms: c waits');
  await frameThenSettle();
  assert.deepEqual(started, ['a', 'b', 'c', 'd']);
  await frameThenSettle();
  await Promise.all(all);
  assert.deepEqual(started, ['a', 'b', 'c', 'd', 'e']);
}));

test('a window that draws no frames holds the pieces up only briefly', { timeout: 5000 }, async () => {
  globalThis.requestAnimationFrame = () => {};
  try {
    let clock = 50_000;
    const now = () => clock;
    const done = [];
    const pieces = [1, 2, 3].map((n) => frameBudgetTurn(now).then(() => done.push(n)));
    await Promise.all(pieces);
    assert.deepEqual(done, [1, 2, 3]);
  } finally {
    delete globalThis.requestAnimationFrame;
  }
});
