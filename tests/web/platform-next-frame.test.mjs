// Waiting for the next frame: a window that draws is waited for even when
// its frames are slow; one that draws none holds the work up only briefly.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { nextFrame } from '../../web/src/platform/next-frame.js';

test('without frames the wait ends after its short limit, and once frames come a slow one is waited for', { timeout: 5000 }, async () => {
  let frameDelay = null;
  let framesDrawn = 0;
  globalThis.requestAnimationFrame = (callback) => {
    if (frameDelay === null) return; // a minimised window: no frames
    setTimeout(() => {
      framesDrawn += 1;
      callback();
    }, frameDelay);
  };
  try {
    await nextFrame(30);
    assert.equal(framesDrawn, 0, 'no frame came, the limit ended the wait');

    frameDelay = 5;
    await nextFrame(30);
    assert.equal(framesDrawn, 1);

    // The window draws, but this frame takes longer than the short limit.
    frameDelay = 150;
    await nextFrame(30);
    assert.equal(framesDrawn, 2, 'the wait ended with the frame, not before it');
  } finally {
    delete globalThis.requestAnimationFrame;
  }
});
