// Selections built with the native core's mask operations: clipping to the
// canvas, lasso polygons, wand regions and intersections.
import { clipSelection, cropMask, intersectMasks, polygonMask } from '../core/client.js';
import { selectionOutline } from './selection-geometry.js';

// Mask bytes become exactly 0 or 1, so every reader agrees on what is set.
function normalisedMask(mask, w, h) {
  if (!mask) return null;
  if (mask.length !== w * h) {
    throw new RangeError(`A selection mask of ${w} × ${h} needs ${w * h} bytes, not ${mask.length}`);
  }
  const out = new Uint8Array(w * h);
  for (let i = 0; i < out.length; i++) out[i] = mask[i] ? 1 : 0;
  return out;
}

// The record clipped to a width × height canvas with its outline, or null
// when nothing of it is left.
export function normalizeSelection(record, width, height) {
  if (!record) return null;
  const { x, y, w, h } = record;
  if (![x, y, w, h].every(Number.isInteger) || w <= 0 || h <= 0) return null;
  const whole = { x, y, w, h, mask: normalisedMask(record.mask ?? null, w, h) };
  const clipped = clipSelection(whole, width, height);
  if (!clipped) return null;
  const selection = { x: clipped.x, y: clipped.y, w: clipped.w, h: clipped.h, mask: clipped.mask, source: record.source ?? null };
  selection.outline = selectionOutline(selection);
  return selection;
}

// The polygon's selection over its bounding box, cut to the canvas first so
// that a lasso straying far off a large canvas never asks the core for more
// than the canvas.
export function lassoSelection(points, canvasWidth = Infinity, canvasHeight = Infinity) {
  if (!points || points.length < 3) return null;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const p of points) {
    if (p.x < minX) minX = p.x;
    if (p.y < minY) minY = p.y;
    if (p.x > maxX) maxX = p.x;
    if (p.y > maxY) maxY = p.y;
  }
  if (![minX, minY, maxX, maxY].every(Number.isFinite)) return null;
  const x = Math.max(0, Math.floor(minX));
  const y = Math.max(0, Math.floor(minY));
  const w = Math.min(canvasWidth, Math.ceil(maxX)) - x;
  const h = Math.min(canvasHeight, Math.ceil(maxY)) - y;
  if (!(w > 0 && h > 0)) return null;
  return { x, y, w, h, mask: polygonMask(points, x, y, w, h) };
}

export function regionToSelection(region, bounds) {
  const w = bounds.maxX - bounds.minX + 1;
  const h = bounds.maxY - bounds.minY + 1;
  if (!(w > 0 && h > 0)) return null;
  return { x: bounds.minX, y: bounds.minY, w, h, mask: cropMask(region.data, region.width, bounds.minX, bounds.minY, w, h) };
}

export function intersectSelections(a, b) {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const w = Math.min(a.x + a.w, b.x + b.w) - x;
  const h = Math.min(a.y + a.h, b.y + b.h) - y;
  if (w <= 0 || h <= 0) return null;
  const mask = intersectMasks(a, b, x, y, w, h);
  return mask ? { x, y, w, h, mask } : null;
}
