// Selection geometry that needs no native core: hit tests, rectangles from
// drags, mask bounds and the polygons of an ellipse.

export function pointInSelection(selection, px, py) {
  if (!selection) return true;
  const cx = px - selection.x;
  const cy = py - selection.y;
  if (!(cx >= 0 && cx <= selection.w - 1 && cy >= 0 && cy <= selection.h - 1)) return false;
  if (selection.mask) return selection.mask[cy * selection.w + cx] === 1;
  return true;
}

// Each value to the nearest integer, halves upwards; width and height are
// rounded on their own.
export function rectFromPoints(x0, y0, x1, y1) {
  const w = Math.round(Math.abs(x1 - x0));
  const h = Math.round(Math.abs(y1 - y0));
  if (!(w > 0 && h > 0)) return null;
  return { x: Math.round(Math.min(x0, x1)), y: Math.round(Math.min(y0, y1)), w, h, mask: null };
}

// The end of a drag from start to end; with Shift both components take the
// larger magnitude, each keeping its sign (zero counts as positive).
export function constrainDrag(start, end, shift) {
  if (!shift) return end;
  const dx = end.x - start.x;
  const dy = end.y - start.y;
  const side = Math.max(Math.abs(dx), Math.abs(dy));
  return { x: start.x + (dx < 0 ? -side : side), y: start.y + (dy < 0 ? -side : side) };
}

export function maskBounds(selection) {
  if (!selection) return null;
  const { x, y, w, h, mask } = selection;
  if (!mask) return { x, y, w, h };
  let minX = w;
  let maxX = -1;
  let minY = h;
  let maxY = -1;
  for (let row = 0; row < h; row++) {
    const offset = row * w;
    let first = -1;
    let last = -1;
    for (let col = 0; col < w; col++) {
      if (mask[offset + col] !== 0) {
        if (first < 0) first = col;
        last = col;
      }
    }
    if (first < 0) continue;
    if (first < minX) minX = first;
    if (last > maxX) maxX = last;
    if (row < minY) minY = row;
    maxY = row;
  }
  if (maxX < 0) return null;
  return { x: x + minX, y: y + minY, w: maxX - minX + 1, h: maxY - minY + 1 };
}

// The polygon that stands for an ellipse inscribed in (x, y, width, height).
export function ellipsePolygon(x, y, width, height) {
  const rx = width / 2;
  const ry = height / 2;
  const cx = x + rx;
  const cy = y + ry;
  const n = Math.max(32, Math.min(512, Math.ceil((Math.PI * (rx + ry)) / 2)));
  const points = [];
  for (let k = 0; k < n; k++) {
    const angle = (2 * Math.PI * k) / n;
    points.push({ x: cx + rx * Math.cos(angle), y: cy + ry * Math.sin(angle) });
  }
  return points;
}

// The kind of a selection as the badge names it.
export function selectionKind(source) {
  return { rect: 'Rect', lasso: 'Lasso', wand: 'Wand' }[source] ?? 'Selection';
}

export function selectionBadgeText(selection) {
  return selection ? `${selectionKind(selection.source)} ${selection.w}×${selection.h}` : 'No selection';
}
