// Coalesces redraw requests: at most one animation-frame request is pending,
// and the frame draws the state as it is then.
export function createRenderScheduler(requestFrame, draw) {
  let pending = false;
  return function requestRender() {
    if (pending) return;
    pending = true;
    requestFrame(() => {
      pending = false;
      draw();
    });
  };
}
