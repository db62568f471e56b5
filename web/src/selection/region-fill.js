// The magic wand's region: a four-connected scan-line fill over straight
// RGBA pixels. A pixel joins when each of its red, green and blue bytes is
// within the tolerance of the seed's; alpha is not compared, so transparent
// pixels (read as black) join black ones.
//
// Only matching pixels are ever marked, so the region itself serves as the
// visited marks. A task scans no more than the span that made it, so the
// fill stays linear in the pixels however fragmented the region is.

const TASK = 4; // row, left, right, dir

// image: {data (RGBA bytes, top row first), width, height}; (px, py) inside.
// Gives {data (width × height bytes, 1 in the region), width, height,
// bounds {minX, minY, maxX, maxY}}.
export function floodFill(image, px, py, tolerance) {
  const { data, width, height } = image;
  const region = new Uint8Array(width * height);
  const seed = (py * width + px) * 4;
  const sr = data[seed];
  const sg = data[seed + 1];
  const sb = data[seed + 2];
  const t = tolerance;
  const matches = (i) => {
    if (region[i] !== 0) return false;
    const o = i * 4;
    const dr = data[o] - sr;
    const dg = data[o + 1] - sg;
    const db = data[o + 2] - sb;
    return dr <= t && dr >= -t && dg <= t && dg >= -t && db <= t && db >= -t;
  };

  let minX = width + 1;
  let maxX = -1;
  let minY = height + 1;
  let maxY = -1;
  // A first-in, first-out list of span tasks in one typed array; the taken
  // front is reused once it is half the array, else the array doubles.
  let tasks = new Int32Array(TASK * 1024);
  let head = 0;
  let tail = 0;
  const push = (y, left, right, dir) => {
    if (tail + TASK > tasks.length) {
      if (head >= tasks.length / 2) {
        tasks.copyWithin(0, head, tail);
      } else {
        const bigger = new Int32Array(tasks.length * 2);
        bigger.set(tasks.subarray(head, tail));
        tasks = bigger;
      }
      tail -= head;
      head = 0;
    }
    tasks[tail] = y;
    tasks[tail + 1] = left;
    tasks[tail + 2] = right;
    tasks[tail + 3] = dir;
    tail += TASK;
  };

  // The seed's span is entered as if from the row above through the seed's
  // column; its row above is then scanned across the whole span as well, or
  // pixels above that connect only through the seed's neighbours are missed.
  push(py, px - 1, px + 1, 1);
  let seedSpan = true;

  while (head < tail) {
    const y = tasks[head];
    const left = tasks[head + 1];
    const right = tasks[head + 2];
    const dir = tasks[head + 3];
    head += TASK;
    const row = y * width;
    const back = y - dir;
    const ahead = y + dir;
    const backInside = back >= 0 && back < height;
    const aheadInside = ahead >= 0 && ahead < height;
    let marked = false;
    for (let c = left + 1; c < right; c++) {
      if (!matches(row + c)) continue;
      region[row + c] = 1;
      marked = true;
      let xl = c - 1;
      while (xl >= 0 && matches(row + xl)) region[row + xl--] = 1;
      let xr = c + 1;
      while (xr < width && matches(row + xr)) region[row + xr++] = 1;
      if (xl + 1 < minX) minX = xl + 1;
      if (xr - 1 > maxX) maxX = xr - 1;
      if (backInside) {
        if (xl < left) push(back, xl, left, -dir);
        if (right < xr) push(back, right, xr, -dir);
      }
      if (aheadInside) push(ahead, xl, xr, dir);
      if (seedSpan) {
        seedSpan = false;
        if (y - 1 >= 0) push(y - 1, xl, xr, -1);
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
