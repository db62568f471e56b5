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

/** Runs each step after the next frame, while wanted() holds; resolves when done. */
export async function stepsBetweenFrames(steps, wanted = () => true) {
  for (const step of steps) {
    await nextFrame();
    if (!wanted()) return;
    step();
  }
}
