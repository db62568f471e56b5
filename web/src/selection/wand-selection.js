// The whole of a wand click's pixel work on typed arrays, so that it can
// run off the page's thread: the region around the pixel, its mask cut to
// the region's bounds, limited to a constraining selection, and the
// outline of the result. The mask operations are the native core's
// crop_mask and intersect_masks, byte for byte.
import { floodFill } from './region-fill.js';
import { maskOutlineShape } from './selection-outline.js';

// The region's bytes inside its bounds: {x, y, w, h, mask} or null.
export function regionSelection(region) {
  const { minX, minY, maxX, maxY } = region.bounds;
  const w = maxX - minX + 1;
  const h = maxY - minY + 1;
  if (!(w > 0 && h > 0)) return null;
  const mask = new Uint8Array(w * h);
  for (let r = 0; r < h; r++) {
    const start = (minY + r) * region.width + minX;
    mask.set(region.data.subarray(start, start + w), r * w);
  }
  return { x: minX, y: minY, w, h, mask };
}

// The pixels of the overlap of a and b ({x, y, w, h, mask or null}, an
// absent mask counting as fully set) that both hold, or null when the
// rectangles do not overlap or no pixel is in both.
export function intersectSelections(a, b) {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const w = Math.min(a.x + a.w, b.x + b.w) - x;
  const h = Math.min(a.y + a.h, b.y + b.h) - y;
  if (w <= 0 || h <= 0) return null;
  const mask = new Uint8Array(w * h);
  let any = false;
  for (let r = 0; r < h; r++) {
    const rowA = a.mask ? (y - a.y + r) * a.w + (x - a.x) : -1;
    const rowB = b.mask ? (y - b.y + r) * b.w + (x - b.x) : -1;
    const out = r * w;
    for (let c = 0; c < w; c++) {
      if ((rowA < 0 || a.mask[rowA + c] !== 0) && (rowB < 0 || b.mask[rowB + c] !== 0)) {
        mask[out + c] = 1;
        any = true;
      }
    }
  }
  return any ? { x, y, w, h, mask } : null;
}

// job: {data (straight RGBA, top row first), width, height, px, py,
// tolerance, constraint ({x, y, w, h, mask or null} or null)}.
// Answers {selection: {x, y, w, h, mask}, outline: {starts, xy}} or
// {empty: 'region'} (nothing around the pixel) or {empty: 'constraint'}
// (nothing of it inside the constraint).
export function wandSelection(job) {
  const { data, width, height, px, py, tolerance, constraint } = job;
  const region = floodFill({ data, width, height }, px, py, tolerance);
  let selection = regionSelection(region);
  if (!selection) return { empty: 'region' };
  if (constraint) {
    selection = intersectSelections(selection, constraint);
    if (!selection) return { empty: 'constraint' };
  }
  return { selection, outline: maskOutlineShape(selection.mask, selection.w, selection.h) };
}
