// Outlines of a selection mask: the boundary pixels traced into closed
// contours (outer edges and the edges of holes), then thinned with
// Douglas–Peucker so that long contours draw with few points.

// Directions 0 … 7: east, then clockwise on the screen (y downwards).
const DX = [1, 1, 0, -1, -1, -1, 0, 1];
const DY = [0, 1, 1, 1, 0, -1, -1, -1];

// mask: {data (1 = set; other values count as empty), width, height,
// bounds {minX, minY, maxX, maxY}}. Gives [{inner, label, points}], the
// points being pixel positions of the mask that run through the boundary
// pixels' top-left corners; an isolated pixel gives no contour.
export function traceContours(mask) {
  const { data, width, bounds } = mask;
  const { minX, minY, maxX, maxY } = bounds;
  if (!(maxX >= minX && maxY >= minY)) return [];
  // A frame one pixel larger on every side, empty around the mask.
  const fw = maxX - minX + 3;
  const fh = maxY - minY + 3;
  const frame = new Uint8Array(fw * fh);
  for (let j = 0; j <= maxY - minY; j++) {
    const src = (minY + j) * width + minX;
    const dst = (j + 1) * fw + 1;
    for (let i = 0; i <= maxX - minX; i++) frame[dst + i] = data[src + i] === 1 ? 1 : 0;
  }
  const visited = new Uint8Array(fw * fh);
  const offsets = DX.map((dx, d) => DY[d] * fw + dx);
  const contours = [];
  // A closed trace visits each boundary pixel a bounded number of times.
  const stepLimit = 8 * fw * fh + 16;

  function trace(start, inner) {
    let d = inner ? 2 : 6;
    let current = start;
    let second = -1;
    const indices = [];
    for (let steps = 0; steps < stepLimit; steps++) {
      let next = -1;
      for (let k = 0; k < 8; k++) {
        d = (d + 1) & 7;
        const q = current + offsets[d];
        if (frame[q]) {
          next = q;
          break;
        }
        visited[q] = 1;
      }
      if (next < 0) return null;
      const left = current;
      current = next;
      if (second < 0) second = next;
      else if (left === start && next === second) break;
      indices.push(left);
      d = (d + 4) & 7;
    }
    indices.push(start);
    const ox = minX - 1;
    const oy = minY - 1;
    return indices.map((q) => ({ x: (q % fw) + ox, y: Math.floor(q / fw) + oy }));
  }

  for (let j = 1; j < fh - 1; j++) {
    for (let i = 1; i < fw - 1; i++) {
      const p = j * fw + i;
      if (!frame[p]) continue;
      for (const inner of [false, true]) {
        const neighbour = inner ? p + fw : p - fw;
        if (frame[neighbour] || visited[neighbour]) continue;
        const points = trace(p, inner);
        if (points) contours.push({ inner, label: contours.length + 1, points });
      }
    }
  }
  return contours;
}

// Distance from p to the segment a–b: to the nearer end when the foot of
// the perpendicular falls outside it (decided by the signs of two dot
// products, so a segment whose ends coincide needs no division).
function segmentDistance(p, a, b) {
  const abx = b.x - a.x;
  const aby = b.y - a.y;
  const apx = p.x - a.x;
  const apy = p.y - a.y;
  if (abx * apx + aby * apy <= 0) return Math.hypot(apx, apy);
  const bpx = p.x - b.x;
  const bpy = p.y - b.y;
  if (abx * bpx + aby * bpy >= 0) return Math.hypot(bpx, bpy);
  return Math.abs(abx * apy - aby * apx) / Math.hypot(abx, aby);
}

export function simplifyContours(contours, tolerance, minimumCount) {
  return contours.map((contour) => {
    const { points } = contour;
    const initialCount = points.length;
    if (initialCount < minimumCount) return { ...contour, points: points.slice(), initialCount };
    const keep = new Uint8Array(initialCount);
    const last = initialCount - 1;
    keep[0] = 1;
    keep[last] = 1;
    const ranges = [0, last];
    for (let head = 0; head < ranges.length; head += 2) {
      const first = ranges[head];
      const end = ranges[head + 1];
      if (end - first < 2) continue;
      let farthest = -1;
      let distance = -1;
      for (let i = first + 1; i < end; i++) {
        const dist = segmentDistance(points[i], points[first], points[end]);
        if (dist > distance) {
          distance = dist;
          farthest = i;
        }
      }
      if (distance > tolerance) {
        keep[farthest] = 1;
        ranges.push(first, farthest, farthest, end);
      }
    }
    const kept = [];
    for (let i = 0; i < initialCount; i++) if (keep[i]) kept.push(points[i]);
    return { inner: contour.inner, label: contour.label, points: kept, initialCount };
  });
}
