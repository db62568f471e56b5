// A selection's outline: closed polylines in document pixels. The points
// of a traced mask run into the millions for a fragmented wand region, so
// they stay in one typed array, relative to the selection's corner:
// moving a selection moves the origin, not the points.
import { simplifyContours, traceContours } from './contours.js';

const OUTLINE_TOLERANCE = 1;
const OUTLINE_MIN_COUNT = 30;

export class SelectionOutline {
  // shape: {starts (Uint32Array, one more than the polylines), xy
  // (Int32Array of x, y pairs)}; (x, y): the document point of shape (0, 0).
  constructor(shape, x, y) {
    this.starts = shape.starts;
    this.xy = shape.xy;
    this.x = x;
    this.y = y;
  }

  get count() {
    return this.starts.length - 1;
  }

  get pointCount() {
    return this.xy.length / 2;
  }

  // The polylines as lists of {x, y} document points.
  polylines() {
    const { starts, xy, x, y } = this;
    const lines = [];
    for (let k = 0; k + 1 < starts.length; k++) {
      const line = [];
      for (let p = starts[k]; p < starts[k + 1]; p++) line.push({ x: xy[2 * p] + x, y: xy[2 * p + 1] + y });
      lines.push(line);
    }
    return lines;
  }
}

// The outline shapes of masks already traced, so that a selection moved or
// installed again with the same mask is not traced again. Masks are never
// changed once a selection holds them.
const traced = new WeakMap(); // mask -> {w, h, shape}

export function rememberOutline(mask, w, h, shape) {
  traced.set(mask, { w, h, shape });
}

// The remembered shape of this mask at this size, or null.
export function knownOutline(mask, w, h) {
  const entry = traced.get(mask);
  return entry && entry.w === w && entry.h === h ? entry.shape : null;
}

// The traced and thinned outline of a w × h mask (1 = set), relative to
// its top-left pixel: the points run through the top-left corners of the
// boundary pixels, so a full mask is outlined one pixel short on the right
// and at the bottom, and a lone pixel has no outline.
export function maskOutlineShape(mask, w, h) {
  const contours = traceContours({ data: mask, width: w, height: h, bounds: { minX: 0, minY: 0, maxX: w - 1, maxY: h - 1 } });
  const { starts, xy } = simplifyContours(contours, OUTLINE_TOLERANCE, OUTLINE_MIN_COUNT);
  return { starts, xy };
}

// The outline of {x, y, w, h, mask}: the rectangle along the pixel edges
// without a mask, else the mask's traced outline (the remembered one when
// the mask has been traced before).
export function selectionOutline(selection) {
  const { x, y, w, h, mask } = selection;
  if (!mask) return new SelectionOutline({ starts: Uint32Array.of(0, 5), xy: Int32Array.of(0, 0, w, 0, w, h, 0, h, 0, 0) }, x, y);
  return new SelectionOutline(knownOutline(mask, w, h) ?? maskOutlineShape(mask, w, h), x, y);
}
