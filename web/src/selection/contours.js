// Outlines of a selection mask: the boundary pixels traced into closed
// contours (outer edges and the edges of holes), then thinned with
// Douglas–Peucker so that long contours draw with few points.
//
// A mask of a fragmented region has hundreds of thousands of contours and
// millions of points, so contours live in one `ContourSet` of typed arrays
// rather than as a record per contour and per point:
//   count          the number of contours; contour k has the label k + 1
//   inner          Uint8Array(count), 1 for the edge of a hole
//   starts         Uint32Array(count + 1), contour k's points are the
//                  pairs starts[k] … starts[k + 1] − 1
//   xy             x and y of every point, contour after contour (an
//                  Int32Array when traced)
//   initialCounts  after simplification: Uint32Array(count), traced points

// Directions 0 … 7: east, then clockwise on the screen (y downwards).
const DX = [1, 1, 0, -1, -1, -1, 0, 1];
const DY = [0, 1, 1, 1, 0, -1, -1, -1];

// Frame cells: outside the mask and not yet tried, set, and tried.
const EMPTY = 0;
const SET = 1;
const TRIED = 2;

// Appends to typed arrays that double when full.
class Int32List {
  constructor(capacity = 1024) {
    this.items = new Int32Array(capacity);
    this.length = 0;
  }

  reserve(more) {
    if (this.length + more <= this.items.length) return;
    let capacity = this.items.length * 2;
    while (capacity < this.length + more) capacity *= 2;
    const bigger = new Int32Array(capacity);
    bigger.set(this.items.subarray(0, this.length));
    this.items = bigger;
  }

  taken() {
    return this.items.slice(0, this.length);
  }
}

// mask: {data (1 = set; other values count as empty), width, height,
// bounds {minX, minY, maxX, maxY}}. Gives a ContourSet whose points are
// pixel positions of the mask that run through the boundary pixels'
// top-left corners; an isolated pixel gives no contour.
export function traceContours(mask) {
  const { data, width, bounds } = mask;
  const { minX, minY, maxX, maxY } = bounds;
  if (!(maxX >= minX && maxY >= minY)) return contourSet(0, new Uint8Array(0), new Uint32Array(1), new Int32Array(0));
  // A frame one pixel larger on every side, empty around the mask; its
  // empty cells double as the visited marks.
  const fw = maxX - minX + 3;
  const fh = maxY - minY + 3;
  const cells = new Uint8Array(fw * fh);
  for (let j = 0; j <= maxY - minY; j++) {
    const src = (minY + j) * width + minX;
    const dst = (j + 1) * fw + 1;
    for (let i = 0; i <= maxX - minX; i++) if (data[src + i] === 1) cells[dst + i] = SET;
  }
  const offsets = Int32Array.from(DX, (dx, d) => DY[d] * fw + dx);
  const stepX = Int32Array.from(DX);
  const stepY = Int32Array.from(DY);
  const points = new Int32List(1 << 16);
  const starts = new Int32List(1 << 10);
  const inners = new Int32List(1 << 10);
  starts.reserve(1);
  starts.items[starts.length++] = 0;
  const ox = minX - 1;
  const oy = minY - 1;
  // A closed trace visits each boundary pixel a bounded number of times.
  const stepLimit = 8 * fw * fh + 16;

  // Traces from the frame cell `start` at frame column i, row j; appends
  // the contour's points and answers whether there was one (a lone pixel
  // has none, which the first step already finds).
  function trace(start, i, j, inner) {
    let d = inner ? 2 : 6;
    let current = start;
    let cx = i;
    let cy = j;
    let second = -1;
    for (let steps = 0; steps < stepLimit; steps++) {
      let next = -1;
      for (let k = 0; k < 8; k++) {
        d = (d + 1) & 7;
        const q = current + offsets[d];
        if (cells[q] === SET) {
          next = q;
          break;
        }
        cells[q] = TRIED;
      }
      if (next < 0) return false;
      const left = current;
      current = next;
      if (second < 0) second = next;
      else if (left === start && next === second) break;
      points.reserve(2);
      points.items[points.length] = cx + ox;
      points.items[points.length + 1] = cy + oy;
      points.length += 2;
      cx += stepX[d];
      cy += stepY[d];
      d = (d + 4) & 7;
    }
    points.reserve(2);
    points.items[points.length] = i + ox;
    points.items[points.length + 1] = j + oy;
    points.length += 2;
    return true;
  }

  for (let j = 1; j < fh - 1; j++) {
    for (let i = 1; i < fw - 1; i++) {
      const p = j * fw + i;
      if (cells[p] !== SET) continue;
      if (cells[p - fw] === EMPTY && trace(p, i, j, false)) {
        starts.reserve(1);
        starts.items[starts.length++] = points.length / 2;
        inners.reserve(1);
        inners.items[inners.length++] = 0;
      }
      if (cells[p + fw] === EMPTY && trace(p, i, j, true)) {
        starts.reserve(1);
        starts.items[starts.length++] = points.length / 2;
        inners.reserve(1);
        inners.items[inners.length++] = 1;
      }
    }
  }
  return contourSet(inners.length, Uint8Array.from(inners.items.subarray(0, inners.length)),
    Uint32Array.from(starts.items.subarray(0, starts.length)), points.taken());
}

function contourSet(count, inner, starts, xy, initialCounts) {
  return initialCounts ? { count, inner, starts, xy, initialCounts } : { count, inner, starts, xy };
}

// Distance from point i to the segment between points a and b of xy: to
// the nearer end when the foot of the perpendicular falls outside it
// (decided by the signs of two dot products, so a segment whose ends
// coincide needs no division).
function segmentDistance(xy, i, a, b) {
  const ax = xy[2 * a];
  const ay = xy[2 * a + 1];
  const abx = xy[2 * b] - ax;
  const aby = xy[2 * b + 1] - ay;
  const apx = xy[2 * i] - ax;
  const apy = xy[2 * i + 1] - ay;
  if (abx * apx + aby * apy <= 0) return Math.hypot(apx, apy);
  const bpx = xy[2 * i] - xy[2 * b];
  const bpy = xy[2 * i + 1] - xy[2 * b + 1];
  if (abx * bpx + aby * bpy >= 0) return Math.hypot(bpx, bpy);
  return Math.abs(abx * apy - aby * apx) / Math.hypot(abx, aby);
}

// Douglas–Peucker on each contour of at least `minimumCount` points;
// shorter ones are copied. Gives a ContourSet with `initialCounts`.
export function simplifyContours(contours, tolerance, minimumCount) {
  const { count, inner, starts, xy } = contours;
  let longest = 0;
  for (let k = 0; k < count; k++) longest = Math.max(longest, starts[k + 1] - starts[k]);
  // Marks and the range stack are shared by all contours; the stack holds
  // at most one pending range per point.
  const keep = new Uint8Array(longest);
  const ranges = new Int32Array(2 * longest + 2);
  // Never more points than went in, in an array of the input's kind.
  const out = new xy.constructor(xy.length);
  let length = 0;
  const outStarts = new Uint32Array(count + 1);
  const initialCounts = new Uint32Array(count);
  for (let k = 0; k < count; k++) {
    const base = starts[k];
    const n = starts[k + 1] - base;
    initialCounts[k] = n;
    if (n < minimumCount) {
      for (let i = 2 * base; i < 2 * (base + n); i++) out[length++] = xy[i];
      outStarts[k + 1] = length / 2;
      continue;
    }
    keep.fill(0, 0, n);
    keep[0] = 1;
    keep[n - 1] = 1;
    let top = 0;
    ranges[top++] = base;
    ranges[top++] = base + n - 1;
    while (top > 0) {
      const end = ranges[--top];
      const first = ranges[--top];
      if (end - first < 2) continue;
      let farthest = -1;
      let distance = -1;
      for (let i = first + 1; i < end; i++) {
        const dist = segmentDistance(xy, i, first, end);
        if (dist > distance) {
          distance = dist;
          farthest = i;
        }
      }
      if (distance > tolerance) {
        keep[farthest - base] = 1;
        ranges[top++] = first;
        ranges[top++] = farthest;
        ranges[top++] = farthest;
        ranges[top++] = end;
      }
    }
    for (let i = 0; i < n; i++) {
      if (!keep[i]) continue;
      out[length++] = xy[2 * (base + i)];
      out[length++] = xy[2 * (base + i) + 1];
    }
    outStarts[k + 1] = length / 2;
  }
  return contourSet(count, inner.slice(), outStarts, out.slice(0, length), initialCounts);
}

// The contours as records {inner, label, points: [{x, y}]} (with
// `initialCount` after simplification), for readers that want objects.
export function contourRecords(contours) {
  const { count, inner, starts, xy, initialCounts } = contours;
  const records = [];
  for (let k = 0; k < count; k++) {
    const points = [];
    for (let p = starts[k]; p < starts[k + 1]; p++) points.push({ x: xy[2 * p], y: xy[2 * p + 1] });
    const record = { inner: inner[k] === 1, label: k + 1, points };
    if (initialCounts) record.initialCount = initialCounts[k];
    records.push(record);
  }
  return records;
}
