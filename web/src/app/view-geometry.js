// The arithmetic of the document view, apart from the page: where the
// scaled document canvas sits in the scrolling stage and which part of it
// the tool overlay covers. All lengths are CSS pixels.
export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 16;
const MARGIN = 40;
const FIT_MARGIN = 80;

export const WHEEL_STEP = 1.1;

export const clampZoom = (z) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));

// One wheel event is one step, whatever its size: towards the user zooms
// out, away zooms in; a purely horizontal wheel gives null (it scrolls).
export function wheelZoom(zoom, deltaY) {
  if (!(deltaY !== 0 && Number.isFinite(deltaY))) return null;
  return deltaY < 0 ? zoom * WHEEL_STEP : zoom / WHEEL_STEP;
}

const LAYOUT_UNITS_PER_PIXEL = 64;
const toLayoutUnit = (x) => Math.round(x * LAYOUT_UNITS_PER_PIXEL) / LAYOUT_UNITS_PER_PIXEL;

// stage: {innerLeft, innerTop, innerWidth, innerHeight (without scroll bars),
// outerWidth, outerHeight (inside the border, scroll bars included)};
// anchor: {clientX, clientY, fx, fy} or null (then the document is centred).
export function zoomLayout(docWidth, docHeight, zoom, stage, anchor) {
  const W = Math.max(1, Math.round(docWidth * zoom));
  const H = Math.max(1, Math.round(docHeight * zoom));
  const ox = anchor ? anchor.clientX - stage.innerLeft - anchor.fx * W : (stage.innerWidth - W) / 2;
  const oy = anchor ? anchor.clientY - stage.innerTop - anchor.fy * H : (stage.innerHeight - H) / 2;
  // The web view keeps scroll offsets in whole pixels and layout positions
  // in 1/64 pixel, dropping finer fractions. So the offset is made whole,
  // the fraction goes into the canvas's place in the content, rounded to
  // the layout unit: the canvas lands at (ox, oy) and repeated wheel steps
  // do not creep away from the pointer.
  const sx = Math.max(0, Math.ceil(MARGIN - ox));
  const sy = Math.max(0, Math.ceil(MARGIN - oy));
  const ux = toLayoutUnit(ox + sx);
  const uy = toLayoutUnit(oy + sy);
  return {
    width: W,
    height: H,
    left: ux,
    top: uy,
    contentWidth: ux + W + Math.max(MARGIN, stage.outerWidth - ox - W),
    contentHeight: uy + H + Math.max(MARGIN, stage.outerHeight - oy - H),
    scrollLeft: sx,
    scrollTop: sy,
  };
}

export function fitZoom(docWidth, docHeight, innerWidth, innerHeight) {
  return clampZoom(Math.min(1, (innerWidth - FIT_MARGIN) / docWidth, (innerHeight - FIT_MARGIN) / docHeight));
}

// The visible part of the canvas rectangle inside the stage's inner area,
// in canvas CSS pixels, and the overlay's bitmap size for that part.
export function overlayPlacement(canvasRect, stage, pixelRatio = 1) {
  const left = Math.min(canvasRect.width, Math.max(0, stage.innerLeft - canvasRect.left));
  const top = Math.min(canvasRect.height, Math.max(0, stage.innerTop - canvasRect.top));
  const width = Math.max(0, Math.min(canvasRect.width - left, stage.innerLeft + stage.innerWidth - canvasRect.left - left));
  const height = Math.max(0, Math.min(canvasRect.height - top, stage.innerTop + stage.innerHeight - canvasRect.top - top));
  return {
    left, top, width, height,
    bitmapWidth: Math.max(1, Math.round(width * pixelRatio)),
    bitmapHeight: Math.max(1, Math.round(height * pixelRatio)),
  };
}

// A pointer's client position in document pixels, through the whole
// document canvas's on-screen rectangle. Multiplying before dividing keeps
// whole pixels whole at zooms such as 1/2 or 2.
export function documentPoint(clientX, clientY, rect, docWidth, docHeight) {
  return {
    x: ((clientX - rect.left) * docWidth) / rect.width,
    y: ((clientY - rect.top) * docHeight) / rect.height,
  };
}

// The overlay transform that makes its drawing units document pixels:
// [a, b, c, d, e, f] for setTransform.
export function overlayTransform(rect, docWidth, docHeight, overlayLeft, overlayTop, pixelRatio = 1) {
  return [
    (rect.width / docWidth) * pixelRatio, 0,
    0, (rect.height / docHeight) * pixelRatio,
    -overlayLeft * pixelRatio, -overlayTop * pixelRatio,
  ];
}
