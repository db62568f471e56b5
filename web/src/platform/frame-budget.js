// Spreads many short pieces of work on the page's thread over frames. The
// web view fires all timers that are due in one go, without drawing in
// between, so pieces that each start in a task of their own still hold the
// window for as long as all of them take; these pieces instead wait for the
// next frame once the ones since the last frame have taken the budget.
//
// Turns are given one at a time, and the next one only in a later task:
// a piece runs in the microtasks right after its turn is given, so by then
// its time is on the clock. Checking every waiter at once would let them
// all through before the first had done anything.

import { nextFrame, nextTask } from './next-frame.js';

const BUDGET_MS = 20;
// A window that draws no frames (minimised, or idle) holds the work up for this long only.
const LONGEST_WAIT_MS = 50;

const waiting = [];
let giving = false;
let turnStart = -Infinity;

// A task after the current one, without the clamping of nested timers.
function nextMessageTask() {
  if (typeof MessageChannel !== 'function') return nextTask();
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

// After the next frame is drawn: a task queued once the frame's callback
// ran comes after that frame is on its way.
const afterNextFrame = () => nextFrame(LONGEST_WAIT_MS).then(nextMessageTask);

async function giveTurns() {
  giving = true;
  try {
    while (waiting.length > 0) {
      const { now } = waiting[0];
      if (now() - turnStart >= BUDGET_MS) {
        await afterNextFrame();
        turnStart = now();
      }
      waiting.shift().resolve();
      if (waiting.length > 0) await nextMessageTask();
    }
  } finally {
    giving = false;
  }
}

/**
 * Resolves when the next piece may run: at once while the pieces run since
 * the last frame took less than the budget, else after the next frame;
 * pieces go on in the order they asked.
 */
export function frameBudgetTurn(now = () => performance.now()) {
  return new Promise((resolve) => {
    waiting.push({ resolve, now });
    if (!giving) giveTurns();
  });
}
