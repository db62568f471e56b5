// The smallest rectangle of a selection that holds every selected pixel.

/** {x, y, w, h} in document pixels, or null when no pixel is selected. */
export function maskBounds(selection) {
  const { x, y, w, h, mask } = selection;
  if (!mask) return { x, y, w, h };
  let minX = w;
  let minY = h;
  let maxX = -1;
  let maxY = -1;
  for (let row = 0; row < h; row++) {
    const start = row * w;
    let first = -1;
    for (let c = 0; c < w; c++) {
      if (mask[start + c] !== 0) {
        first = c;
        break;
      }
    }
    if (first < 0) continue;
    let last = first;
    for (let c = w - 1; c > first; c--) {
      if (mask[start + c] !== 0) {
        last = c;
        break;
      }
    }
    if (first < minX) minX = first;
    if (last > maxX) maxX = last;
    if (minY > row) minY = row;
    maxY = row;
  }
  if (maxX < 0) return null;
  return { x: x + minX, y: y + minY, w: maxX - minX + 1, h: maxY - minY + 1 };
}
