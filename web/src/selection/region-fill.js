// The magic wand's region: a four-connected scan-line fill over straight
// RGBA pixels. A pixel joins when each of its red, green and blue bytes is
// within the tolerance of the seed's; alpha is not compared, so transparent
// pixels (read as black) join black ones.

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
