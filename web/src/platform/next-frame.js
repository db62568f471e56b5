// Lets the window draw a frame between two long steps of work. A window
// that draws no frames (minimised, or idle since nothing changed) holds
// the work up for longestMs only.
export function nextFrame(longestMs = 50) {
  return new Promise((resolve) => {
    let waiting = true;
    const go = () => {
      if (!waiting) return;
      waiting = false;
      resolve();
    };
    globalThis.requestAnimationFrame?.(go);
    setTimeout(go, longestMs);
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
