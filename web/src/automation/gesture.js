// Driving the tools as a pointer does, and reading the composite's colour
// at a pixel, for the commands that paint, pick and select.
import { colourHex } from '../app/colour-text.js';
import { TOOL_IDS } from '../data/tool-ids.js';
import { fail } from './errors.js';

export function selectKnownTool(app, hooks, id) {
  if (!app.toolManager.has(id)) {
    fail(`Unknown tool "${id}". Tools: ${TOOL_IDS.join(', ')}`);
  }
  hooks.selectTool(id);
}

// An event as the tools read it: client coordinates that map back onto the
// document point, the primary button and Shift.
function syntheticEvent(point, rect, width, height, shift) {
  return {
    button: 0,
    buttons: 1,
    pointerId: 1,
    shiftKey: shift,
    ctrlKey: false,
    altKey: false,
    metaKey: false,
    clientX: rect.left + (point.x / width) * rect.width,
    clientY: rect.top + (point.y / height) * rect.height,
  };
}

// One press through the points: press at the first, moves through the
// rest, release at the last, delivered at once as a pointer would. The
// tool stays selected. Answers a promise that settles when the edits the
// tool went on with (the wand's selection, a fill) have ended, rejecting
// with the error of one that failed.
export function playGesture(app, hooks, id, points, { shift = false } = {}) {
  selectKnownTool(app, hooks, id);
  const manager = app.toolManager;
  const tool = manager.current;
  const { width, height } = app.compositor;
  const rect = manager.glCanvas.getBoundingClientRect();
  const event = (p) => syntheticEvent(p, rect, width, height, shift);
  const first = points[0];
  const pending = [];
  const keep = (result) => {
    if (result && typeof result.then === 'function') pending.push(manager.track(result));
  };
  manager.pointerDown = true;
  manager.lastDoc = first;
  try {
    app.setStatusPos(first);
    keep(tool.onDown?.(first, event(first)));
    let previous = first;
    for (const point of points.slice(1)) {
      app.setStatusPos(point);
      keep(tool.onMove?.(point, event(point), true, previous));
      manager.lastDoc = point;
      previous = point;
    }
    manager.pointerDown = false;
    const last = points[points.length - 1];
    keep(tool.onUp?.(last, event(last)));
  } finally {
    manager.pointerDown = false;
    manager.clearOverlay();
    // An edit still under way redraws when it lands; a redraw now would
    // only hold the GPU up.
    if (pending.length === 0) app.requestRender();
  }
  return Promise.all(pending).then(() => app.requestRender());
}

export function samplePixel(app, x, y) {
  const { compositor } = app;
  const composite = compositor.composite(app.layers, { background: 'none' });
  const [r, g, b, a] = compositor.readRegionStraight(composite, x, y, 1, 1);
  app.requestRender();
  return { hex: colourHex({ r: r / 255, g: g / 255, b: b / 255 }), alpha: Math.round((a / 255) * 1000) / 1000 };
}
