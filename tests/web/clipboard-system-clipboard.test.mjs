import assert from 'node:assert/strict';
import test from 'node:test';

import { SystemClipboard } from '../../web/src/clipboard/system-clipboard.js';
import { clipFingerprint } from '../../web/src/clipboard/clip-fingerprint.js';
import { detectBlankCanvas } from '../../web/src/clipboard/blank-canvas.js';

const clip = (x, y, bytes, mask = null) => ({ x, y, w: 1, h: bytes.length / 4, mask, straight: new Uint8ClampedArray(bytes) });
const internal = clip(40, 30, [1, 2, 3, 255], new Uint8Array([1]));
const other = clip(0, 0, [9, 9, 9, 255]);

// A fake desktop clipboard: what was written is what a later read offers,
// unless another program put something else there.
function desktop({ writeFails = false } = {}) {
  const board = { offered: null, reads: 0 };
  board.clipboard = new SystemClipboard({
    read: async () => {
      board.reads += 1;
      return board.offered;
    },
    decode: async (blob) => blob.decoded,
    write: async (written) => {
      if (writeFails) throw new Error('Clipboard writing unavailable');
      board.offered = { ...written, x: 0, y: 0, mask: null };
      return board.offered;
    },
  });
  return board;
}

test('the fingerprint is the size and the SHA-256 of the straight pixels', async () => {
  assert.equal(await clipFingerprint(null), '');
  assert.equal(
    await clipFingerprint({ w: 2, h: 1, straight: new Uint8ClampedArray([]) }),
    '2x1:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855',
  );
});

test('a copy records what it wrote, so pasting it back keeps mask and position', async () => {
  const board = desktop();
  assert.equal(await board.clipboard.copied(internal), true);
  assert.equal(board.clipboard.revision, 1);
  assert.equal(await board.clipboard.baseline, await clipFingerprint(internal));
  assert.equal(await board.clipboard.resolve(internal, undefined), internal);
});

test('the paste rule between the internal clip and the system image', async () => {
  const cases = [
    { name: 'another program copied since', offered: other, expect: other },
    { name: 'nothing on the system clipboard', offered: null, expect: internal },
    { name: 'no internal clip', offered: other, internal: null, expect: other },
    { name: 'neither', offered: null, internal: null, expect: null },
    { name: 'a paste event without an image reads nothing', offered: other, blob: null, expect: internal, reads: 0 },
    { name: 'a paste event image', offered: null, blob: { decoded: other }, expect: other, reads: 0 },
    { name: 'a failed read falls back', offered: 'throw', expect: internal },
    { name: 'after a failed write the internal clip wins', offered: other, writeFails: true, expect: internal },
  ];
  for (const c of cases) {
    const board = desktop({ writeFails: c.writeFails });
    await board.clipboard.copied(internal);
    board.reads = 0;
    if (c.offered === 'throw') board.clipboard.read = async () => { throw new Error('Clipboard reading unavailable'); };
    else board.offered = c.offered;
    const own = 'internal' in c ? c.internal : internal;
    assert.equal(await board.clipboard.resolve(own, 'blob' in c ? c.blob : undefined), c.expect, c.name);
    if ('reads' in c) assert.equal(board.reads, c.reads, c.name);
  }
});

test('a write that fails at once or later leaves no baseline and answers false', async () => {
  for (const write of [() => { throw new Error('no'); }, async () => { throw new Error('no'); }]) {
    const clipboard = new SystemClipboard({ read: async () => null, decode: async () => null, write });
    assert.equal(await clipboard.copied(internal), false);
    assert.equal(await clipboard.baseline, null);
  }
});

test('a copy while a paste resolves drops the paste', async () => {
  const board = desktop();
  await board.clipboard.copied(internal);
  board.clipboard.read = async () => {
    await board.clipboard.copied(other);
    return other;
  };
  assert.equal(await board.clipboard.resolve(internal, undefined), null);
});

test('a paste right after a copy reads the clipboard only once the copy is written', async () => {
  // The desktop still offers another program's image until the write ends.
  let finishWrite;
  const board = { offered: other };
  const clipboard = new SystemClipboard({
    read: async () => board.offered,
    decode: async () => null,
    write: (written) => new Promise((resolve) => {
      finishWrite = () => {
        board.offered = { ...written, x: 0, y: 0, mask: null };
        resolve(board.offered);
      };
    }),
  });
  clipboard.copied(internal);
  const pasting = clipboard.resolve(internal, undefined);
  await new Promise((resolve) => setTimeout(resolve, 10));
  finishWrite();
  assert.equal(await pasting, internal);
});

// The writes counter's listener as the compositor offers it.
function fakeWrites() {
  const listeners = new Set();
  return {
    beforeWrite(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    aboutToChange(target) {
      for (const listener of [...listeners]) listener(target);
    },
    write(target, kind) {
      this.aboutToChange(target);
      target.kind = kind;
    },
    listening: () => listeners.size,
  };
}

test('blank-canvas detection over the layers from the bottom up', async () => {
  const layers = (...kinds) => kinds.map((kind) => ({ target: { kind, width: 1, height: 1 } }));
  const classify = async (target) => target.kind;
  const cases = [
    [[1], 'none'],
    [[2], 'white'],
    [[2, 1, 1], 'white'],
    [[1, 2], null],
    [[0], null],
    [[2, 0], null],
  ];
  for (const [kinds, expected] of cases) {
    assert.equal(await detectBlankCanvas(layers(...kinds), classify, fakeWrites()), expected, JSON.stringify(kinds));
  }
});

test('the blank-canvas test judges every layer as it was when the test began', async () => {
  // Each layer is tested in its own turn; the upper layer is painted while
  // the bottom one is still being tested, and another is disposed.
  const writes = fakeWrites();
  const tested = [];
  const disposed = [];
  const layer = (kind, name) => ({
    target: { kind, name, width: 1, height: 1, dispose() { disposed.push(this.name); this.kind = 'gone'; } },
  });
  const stack = [layer(2, 'bottom'), layer(1, 'middle'), layer(1, 'top')];
  const classify = (target) => {
    tested.push(target.name);
    const kind = target.kind;
    return new Promise((resolve) => setTimeout(() => resolve(kind), 5));
  };
  const detecting = detectBlankCanvas(stack, classify, writes);
  writes.write(stack[2].target, 0);
  stack[1].target.dispose();
  assert.equal(await detecting, 'white');
  assert.deepEqual(tested, ['bottom', 'top', 'middle']);
  assert.deepEqual(disposed, ['middle']);
  // Nothing is watched once the answer is in: a later write is not tested.
  assert.equal(writes.listening(), 0);
  writes.write(stack[0].target, 0);
  assert.deepEqual(tested, ['bottom', 'top', 'middle']);
});

test('the blank-canvas test stops at the first layer that is not blank', async () => {
  const tested = [];
  const stack = [0, 1, 1].map((kind, index) => ({ target: { kind, index, width: 1, height: 1 } }));
  const answer = await detectBlankCanvas(stack, async (target) => {
    tested.push(target.index);
    return target.kind;
  }, fakeWrites());
  assert.equal(answer, null);
  assert.deepEqual(tested, [0]);
});
