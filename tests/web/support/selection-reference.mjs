// The selection outline and wand region as the editor first computed them:
// the span fill, the contour tracer with its visited marks and the
// Douglas–Peucker thinning, with points as {x, y} records. Kept unchanged
// as the reference that the typed-array versions must agree with.
// A first-in, first-out list of span tasks {row, left, right, dir}, four
// integers a task, in one growing typed array.
class SpanQueue {
  constructor() {
    this.items = new Int32Array(4096);
    this.head = 0;
    this.tail = 0;
  }

  push(y, left, right, dir) {
    if (this.tail + 4 > this.items.length) this.#grow();
    const { items } = this;
    items[this.tail] = y;
    items[this.tail + 1] = left;
    items[this.tail + 2] = right;
    items[this.tail + 3] = dir;
    this.tail += 4;
  }

  get empty() {
    return this.head === this.tail;
  }

  #grow() {
    const live = this.tail - this.head;
    // Reuse the taken front when it is at least half of the array.
    if (this.head >= this.items.length / 2) {
      this.items.copyWithin(0, this.head, this.tail);
    } else {
      const bigger = new Int32Array(this.items.length * 2);
      bigger.set(this.items.subarray(this.head, this.tail));
      this.items = bigger;
    }
    this.head = 0;
    this.tail = live;
  }
}

// image: {data (RGBA bytes, top row first), width, height}; (px, py) inside.
// Gives {data (width × height bytes, 1 in the region), width, height,
// bounds {minX, minY, maxX, maxY}}.
export function floodFill(image, px, py, tolerance) {
  const { data, width, height } = image;
  const region = new Uint8Array(width * height);
  const visited = new Uint8Array(width * height);
  const seed = (py * width + px) * 4;
  const sr = data[seed];
  const sg = data[seed + 1];
  const sb = data[seed + 2];
  const matches = (i) => {
    if (visited[i]) return false;
    const o = i * 4;
    const dr = data[o] - sr;
    const dg = data[o + 1] - sg;
    const db = data[o + 2] - sb;
    return dr <= tolerance && dr >= -tolerance && dg <= tolerance && dg >= -tolerance
      && db <= tolerance && db >= -tolerance;
  };
  const mark = (i) => {
    region[i] = 1;
    visited[i] = 1;
  };

  let minX = width + 1;
  let maxX = -1;
  let minY = height + 1;
  let maxY = -1;
  const queue = new SpanQueue();
  // The seed's span is entered as if from the row above through the seed's
  // column; its row above is then scanned across the whole span as well, or
  // pixels above that connect only through the seed's neighbours are missed.
  queue.push(py, px - 1, px + 1, 1);
  let seedSpan = true;

  while (!queue.empty) {
    const { items } = queue;
    const y = items[queue.head];
    const left = items[queue.head + 1];
    const right = items[queue.head + 2];
    const dir = items[queue.head + 3];
    queue.head += 4;
    const row = y * width;
    let marked = false;
    for (let c = left + 1; c < right; c++) {
      if (!matches(row + c)) continue;
      mark(row + c);
      marked = true;
      let xl = c - 1;
      while (xl >= 0 && matches(row + xl)) mark(row + xl--);
      let xr = c + 1;
      while (xr < width && matches(row + xr)) mark(row + xr++);
      if (xl + 1 < minX) minX = xl + 1;
      if (xr - 1 > maxX) maxX = xr - 1;
      const back = y - dir;
      if (back >= 0 && back < height) {
        if (xl < left) queue.push(back, xl, left, -dir);
        if (right < xr) queue.push(back, right, xr, -dir);
      }
      const ahead = y + dir;
      if (ahead >= 0 && ahead < height) queue.push(ahead, xl, xr, dir);
      if (seedSpan) {
        seedSpan = false;
        if (y - 1 >= 0) queue.push(y - 1, xl, xr, -1);
      }
      // Columns up to xr − 1 were just marked; xr itself did not match.
      c = xr;
    }
    if (marked) {
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  return { data: region, width, height, bounds: { minX, minY, maxX, maxY } };
}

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

// The outline of a selection record: the rectangle, or the traced and
// thinned mask shifted to the selection's place.
export function selectionOutline(selection) {
  const { x, y, w, h, mask } = selection;
  if (!mask) {
    return [[{ x, y }, { x: x + w, y }, { x: x + w, y: y + h }, { x, y: y + h }, { x, y }]];
  }
  const contours = traceContours({ data: mask, width: w, height: h, bounds: { minX: 0, minY: 0, maxX: w - 1, maxY: h - 1 } });
  return simplifyContours(contours, 1, 30)
    .map((contour) => contour.points.map((p) => ({ x: p.x + x, y: p.y + y })));
}
