// Lets the window draw a frame between two long steps of work. A window
// that draws no frames (minimised) holds the work up for a moment only.
const LONGEST_WAIT_MS = 100;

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
