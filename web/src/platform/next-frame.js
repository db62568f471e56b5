// Lets the window draw a frame between two long steps of work. A window
// that draws no frames (minimised) holds the work up for longestMs only;
// one that drew a frame lately is waited for up to DRAWING_WAIT_MS, since
// its frames may well take longer than longestMs (a 4096² document in
// software GL: 50-100 ms), and a step that went on without its frame would
// make the frame it waited for twice as long.
const DRAWING_WAIT_MS = 1000;

/** Resolves in a task of its own, after the timers already due. */
export const nextTask = () => new Promise((resolve) => { setTimeout(resolve, 0); });
let lastFrameAt = -Infinity;

export function nextFrame(longestMs = 50) {
  return new Promise((resolve) => {
    let waiting = true;
    const go = () => {
      if (!waiting) return;
      waiting = false;
      resolve();
    };
    const drawing = performance.now() - lastFrameAt < DRAWING_WAIT_MS;
    globalThis.requestAnimationFrame?.(() => {
      lastFrameAt = performance.now();
      go();
    });
    setTimeout(go, drawing ? Math.max(longestMs, DRAWING_WAIT_MS) : longestMs);
  });
}

/**
 * A queue of steps, each run after the next frame while wanted() holds:
 * add(step) queues one, drained() settles once the queue is empty (or no
 * longer wanted).
 */
export function frameSteps(wanted = () => true) {
  const steps = [];
  let running = null;
  const run = async () => {
    while (steps.length > 0 && wanted()) {
      await nextFrame();
      if (!wanted()) break;
      steps.shift()();
    }
    steps.length = 0;
    running = null;
  };
  return {
    add(step) {
      steps.push(step);
      running ??= run();
    },
    drained: () => running ?? Promise.resolve(),
  };
}
