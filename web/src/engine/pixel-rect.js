// Integer pixel rectangles {x, y, w, h} in render-target coordinates
// (origin at the bottom-left texel, y upwards). null stands for "the whole
// target" wherever a rectangle describes what changed.

export function rectUnion(a, b) {
  if (!a || a.w <= 0 || a.h <= 0) return b;
  if (!b || b.w <= 0 || b.h <= 0) return a;
  const x = Math.min(a.x, b.x);
  const y = Math.min(a.y, b.y);
  return {
    x,
    y,
    w: Math.max(a.x + a.w, b.x + b.w) - x,
    h: Math.max(a.y + a.h, b.y + b.h) - y,
  };
}

/** The part of the rectangle inside a width × height target (w or h may be 0). */
export function rectClip(rect, width, height) {
  const x0 = Math.max(0, rect.x);
  const y0 = Math.max(0, rect.y);
  const x1 = Math.min(width, rect.x + rect.w);
  const y1 = Math.min(height, rect.y + rect.h);
  return { x: x0, y: y0, w: Math.max(0, x1 - x0), h: Math.max(0, y1 - y0) };
}

export function rectIsEmpty(rect) {
  return rect.w <= 0 || rect.h <= 0;
}

export function rectCoversTarget(rect, width, height) {
  return rect.x <= 0 && rect.y <= 0 && rect.x + rect.w >= width && rect.y + rect.h >= height;
}

/**
 * The target-pixel rectangle covering a quad of document size (w, h) centred
 * at (cx, cy) and rotated by angle, in a target of the given height. Document
 * coordinates have y downwards; target rows count from the bottom. One pixel
 * of margin keeps every drawn pixel centre inside.
 */
export function quadTargetRect(cx, cy, w, h, angle, targetHeight) {
  const c = Math.abs(Math.cos(angle));
  const s = Math.abs(Math.sin(angle));
  const halfW = (Math.abs(w) * c + Math.abs(h) * s) / 2;
  const halfH = (Math.abs(w) * s + Math.abs(h) * c) / 2;
  const left = Math.floor(cx - halfW) - 1;
  const right = Math.ceil(cx + halfW) + 1;
  const top = Math.floor(cy - halfH) - 1;
  const bottom = Math.ceil(cy + halfH) + 1;
  return { x: left, y: targetHeight - bottom, w: right - left, h: bottom - top };
}
