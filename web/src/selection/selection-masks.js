// Selections built with the native core's mask operations: clipping to the
// canvas and lasso polygons.
import { clipSelection, polygonMask } from '../core/client.js';
import { knownOutline, rememberOutline, selectionOutline } from './selection-outline.js';

// Mask bytes become exactly 0 or 1, so every reader agrees on what is set.
// A mask whose outline is known is already so (it came out of this
// function or the wand) and is kept as it is.
function normalisedMask(mask, w, h) {
  if (!mask) return null;
  if (mask.length !== w * h) {
    throw new RangeError(`A selection mask of ${w} × ${h} needs ${w * h} bytes, not ${mask.length}`);
  }
  if (knownOutline(mask, w, h)) return mask;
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
  if (selection.mask) rememberOutline(selection.mask, selection.w, selection.h, selection.outline);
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
