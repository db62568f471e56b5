// Spreads many short pieces of work on the page's thread over frames. The
// web view fires all timers that are due in one go, without drawing in
// between, so pieces that each start in a task of their own still hold the
// window for as long as all of them take; these pieces instead wait for the
// next frame once the ones since the last frame have taken the budget.

import { nextFrame } from './next-frame.js';

const BUDGET_MS = 20;
// A window that draws no frames (minimised, or idle) holds the work up for this long only.
const LONGEST_WAIT_MS = 50;

let turnStart = -Infinity;
let waiting = null;

// After the next frame is drawn: a task queued once the frame's callback
// ran comes after that frame is on its way.
const afterNextFrame = () => nextFrame(LONGEST_WAIT_MS).then(() => new Promise((resolve) => { setTimeout(resolve, 0); }));

/**
 * Resolves when the next piece may run: at once while the pieces run since
 * the last frame took less than the budget, else after the next frame (all
 * pieces waiting then go on together, in the order they asked).
 */
export async function frameBudgetTurn(now = () => performance.now()) {
  for (;;) {
    if (!waiting && now() - turnStart < BUDGET_MS) return;
    if (!waiting) {
      waiting = afterNextFrame().then(() => {
        waiting = null;
        turnStart = now();
      });
    }
    await waiting;
    if (now() - turnStart < BUDGET_MS) return;
  }
}
