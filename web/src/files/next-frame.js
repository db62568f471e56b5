// Lets the window draw a frame between two long steps of work. A window
// that draws no frames (minimised, or idle since nothing changed) holds
// the work up for a moment only.
const LONGEST_WAIT_MS = 30;

export function nextFrame() {
  return new Promise((resolve) => {
    let waiting = true;
    const go = () => {
      if (!waiting) return;
      waiting = false;
      resolve();
    };
    globalThis.requestAnimationFrame?.(go);
    setTimeout(go, LONGEST_WAIT_MS);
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
