// The selection's outline on a canvas of its own, just under the tool
// overlay. Tools clear and redraw the overlay on every pointer move, and a
// fragmented wand selection has hundreds of thousands of contours, so the
// outline is rasterised once for each selection and view (outline-raster)
// and left in place while the overlay is redrawn. An outline that takes
// longer than a short slice is finished in slices that follow, each a task
// of its own, and shown as it grows, while the page keeps drawing.
//
// The look: each polyline of at least 2 points as a closed path, solid in
// rgba(0,0,0,0.55) and then dashed (6 / zoom on, 4 / zoom off, in document
// pixels) in rgba(255,255,255,0.95), line width max(0.75, 1.5 / zoom).
import { createOutlineRaster } from '../selection/outline-raster.js';

const SLICE_MS = 6;
// How often a growing outline is shown while it is drawn.
const SHOW_EVERY_MS = 100;

function antsLineWidth(zoom) {
  return Math.max(0.75, 1.5 / zoom);
}

function antsDash(zoom) {
  return [6 / zoom, 4 / zoom];
}

// win: the page's window (for its clock). Answers {draw(overlayCtx,
// outline or null, zoom, offset), drawn()}.
export function createSelectionAnts(win = globalThis) {
  let canvas = null;
  let raster = null;
  let image = null;
  // What the canvas shows or is being drawn to show: {shape, scale, x, y},
  // the outline's points, the key of its scale and its device offset.
  let shown = null;
  let job = null;
  let waiting = [];
  const clock = win.performance ?? performance;
  const now = () => clock.now();
  // The next slice runs as a task of its own, so that input and frames are
  // handled between slices without waiting a whole frame for each.
  const channel = typeof MessageChannel === 'function' ? new MessageChannel() : null;
  let queued = null;
  if (channel) {
    channel.port1.onmessage = () => {
      const fn = queued;
      queued = null;
      fn?.();
    };
  }
  const nextSlice = (fn) => {
    if (!channel) {
      setTimeout(fn, 0);
      return;
    }
    queued = fn;
    channel.port2.postMessage(0);
  };

  // The canvas sits right under the overlay, with its place, size and
  // resolution.
  function placeCanvas(overlay) {
    if (!canvas) {
      canvas = overlay.ownerDocument.createElement('canvas');
      canvas.className = 'selection-ants';
      canvas.style.position = 'absolute';
      canvas.style.pointerEvents = 'none';
    }
    if (canvas.nextSibling !== overlay) overlay.parentNode.insertBefore(canvas, overlay);
    for (const side of ['left', 'top', 'width', 'height']) {
      if (canvas.style[side] !== overlay.style[side]) canvas.style[side] = overlay.style[side];
    }
    if (canvas.width !== overlay.width || canvas.height !== overlay.height || !raster) {
      canvas.width = overlay.width;
      canvas.height = overlay.height;
      raster = createOutlineRaster(canvas.width, canvas.height);
      image = canvas.getContext('2d').createImageData(canvas.width, canvas.height);
      shown = null;
    }
  }

  function finish() {
    job = null;
    const done = waiting;
    waiting = [];
    for (const resolve of done) resolve();
  }

  // Shows what was drawn since the last time, or everything when the
  // canvas holds an earlier drawing moved into place.
  function show(whole) {
    const rect = raster.takeDirty();
    if (whole) {
      raster.compose(image.data, [0, 0, canvas.width - 1, canvas.height - 1]);
      canvas.getContext('2d').putImageData(image, 0, 0);
    } else if (rect) {
      raster.compose(image.data, rect);
      canvas.getContext('2d').putImageData(image, 0, 0, rect[0], rect[1], rect[2] - rect[0] + 1, rect[3] - rect[1] + 1);
    }
  }

  // A drawing that replaces one moved into place is shown when complete;
  // any other as it grows.
  function work(current) {
    if (job !== current) return;
    const started = now();
    const done = raster.run(started + SLICE_MS, now);
    if (done) show(current.moved);
    else if (!current.moved && started - current.lastShown >= SHOW_EVERY_MS) {
      show(false);
      current.lastShown = now();
    }
    if (done) finish();
    else nextSlice(() => work(current));
  }

  // Moves what the canvas shows by (dx, dy) device pixels.
  function moveCanvas(dx, dy) {
    const ctx = canvas.getContext('2d');
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalCompositeOperation = 'copy';
    ctx.drawImage(canvas, dx, dy);
    ctx.globalCompositeOperation = 'source-over';
  }

  function clearCanvas() {
    canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
    image.data.fill(0);
  }

  // Called with the overlay's context, its transform set to document
  // pixels; draws only when the outline or the view changed. When only the
  // outline's place changed (scrolling, a selection being moved), what is
  // shown moves at once and is replaced when drawn anew.
  function draw(overlayCtx, outline, zoom, offset) {
    const overlay = overlayCtx.canvas;
    if (!overlay?.ownerDocument || !overlay.parentNode || typeof overlayCtx.getTransform !== 'function') return;
    placeCanvas(overlay);
    if (!outline?.count) {
      if (shown) clearCanvas();
      shown = null;
      finish();
      return;
    }
    const { a, d, e, f } = overlayCtx.getTransform();
    const place = {
      shape: outline.xy,
      scale: [a, d, zoom, canvas.width, canvas.height].join(' '),
      x: a * (outline.x + offset.x) + e,
      y: d * (outline.y + offset.y) + f,
    };
    const same = shown && shown.shape === place.shape && shown.scale === place.scale;
    if (same && shown.x === place.x && shown.y === place.y) return;
    if (same) moveCanvas(place.x - shown.x, place.y - shown.y);
    else clearCanvas();
    shown = place;
    const scale = Math.sqrt(Math.abs(a * d));
    const [dashOn, dashOff] = antsDash(zoom);
    raster.start({
      outline, scaleX: a, scaleY: d, offsetX: place.x, offsetY: place.y,
      lineWidth: antsLineWidth(zoom) * scale, dashOn: dashOn * scale, dashOff: dashOff * scale,
    });
    job = { lastShown: now(), moved: same };
    work(job);
  }

  // Settles once the outline shown has been drawn completely.
  function drawn() {
    return job ? new Promise((resolve) => waiting.push(resolve)) : Promise.resolve();
  }

  return { draw, drawn };
}
