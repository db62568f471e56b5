// Rasterises a selection outline into device pixels: each polyline as a
// closed path, once solid in rgba(0,0,0,0.55) and once dashed in
// rgba(255,255,255,0.95) over it, with anti-aliased edges. Doing it here
// in plain arithmetic, rather than stroking paths on a canvas, costs time
// in proportion to the outline's points and the pixels it covers, and can
// stop after any polyline and go on later: an outline of millions of
// points is drawn over several frames while the page keeps drawing.
//
// Coverage is kept per pixel for each pass, 0 to 255 (the largest over
// the segments, so overlapping segments of one pass blend as one path),
// and the two passes are laid over each other when the pixels are written,
// through a table of every pair of coverages.

const SOLID_ALPHA = 0.55;
const DASHED_ALPHA = 0.95;
// Time is looked at after this many segments.
const SEGMENTS_PER_CHECK = 256;

let pixelTable = null;

// Straight RGBA as one 32-bit word in memory order, for solid coverage s
// and dashed coverage d at index s × 256 + d.
function pixelWords() {
  if (pixelTable) return pixelTable;
  pixelTable = new Uint32Array(65536);
  const bytes = new Uint8Array(4);
  const word = new Uint32Array(bytes.buffer);
  for (let s = 0; s < 256; s++) {
    for (let d = 0; d < 256; d++) {
      const solid = (s / 255) * SOLID_ALPHA;
      const dashed = (d / 255) * DASHED_ALPHA;
      const alpha = dashed + solid * (1 - dashed);
      const white = alpha === 0 ? 0 : Math.round((255 * dashed) / alpha);
      bytes[0] = white;
      bytes[1] = white;
      bytes[2] = white;
      bytes[3] = Math.round(255 * alpha);
      pixelTable[s * 256 + d] = word[0];
    }
  }
  return pixelTable;
}

// Raises the coverage at i to c (0 … 1, more counts as 1) when it is less.
function cover(buffer, i, c) {
  const level = c >= 1 ? 255 : (c * 255 + 0.5) | 0;
  if (level > buffer[i]) buffer[i] = level;
}

function widen(dirty, left, top, right, bottom) {
  if (left < dirty[0]) dirty[0] = left;
  if (top < dirty[1]) dirty[1] = top;
  if (right > dirty[2]) dirty[2] = right;
  if (bottom > dirty[3]) dirty[3] = bottom;
}

// Paints the segment (ax, ay)–(bx, by) of half width hw into coverage
// buffer `buffer` (width × height): round ends where roundA / roundB are
// set (joins inside a path), flat ends elsewhere (the ends of a dash).
// Widens `dirty` ([x0, y0, x1, y1], inclusive) by what it touched.
function paintSegment(buffer, width, height, ax, ay, bx, by, hw, roundA, roundB, dirty) {
  const dx = bx - ax;
  const dy = by - ay;
  const length = Math.sqrt(dx * dx + dy * dy);
  if (length === 0) return;
  const ux = dx / length;
  const uy = dy / length;
  const reach = hw + 1;
  const left = Math.max(0, Math.floor(Math.min(ax, bx) - reach));
  const right = Math.min(width - 1, Math.ceil(Math.max(ax, bx) + reach));
  const top = Math.max(0, Math.floor(Math.min(ay, by) - reach));
  const bottom = Math.min(height - 1, Math.ceil(Math.max(ay, by) + reach));
  if (left > right || top > bottom) return;
  // Along a row the band within `reach` of the line is 2 reach / |uy| wide.
  const slope = Math.abs(uy) > 1e-9 ? dx / dy : 0;
  const halfBand = Math.abs(uy) > 1e-9 ? reach / Math.abs(uy) : Infinity;
  const edge = hw + 0.5;
  for (let y = top; y <= bottom; y++) {
    const cy = y + 0.5 - ay;
    let from = left;
    let to = right;
    if (halfBand !== Infinity) {
      const centre = ax + cy * slope;
      from = Math.max(left, Math.floor(centre - halfBand));
      to = Math.min(right, Math.ceil(centre + halfBand));
    }
    const row = y * width;
    for (let x = from; x <= to; x++) {
      const cx = x + 0.5 - ax;
      const along = cx * ux + cy * uy;
      const across = Math.abs(cx * uy - cy * ux);
      let c = edge - across;
      if (along < 0 && roundA) {
        c = edge - Math.sqrt(cx * cx + cy * cy);
      } else if (along > length && roundB) {
        const ex = cx - dx;
        const ey = cy - dy;
        c = edge - Math.sqrt(ex * ex + ey * ey);
      }
      // A flat end fades out over the pixel it crosses.
      if (!roundA && 0.5 + along < c) c = 0.5 + along;
      if (!roundB && 0.5 + length - along < c) c = 0.5 + length - along;
      if (c > 0) cover(buffer, row + x, c);
    }
  }
  widen(dirty, left, top, right, bottom);
}

// Paints a box (x0, y0)–(x1, y1) widened by hw all round with rounded
// corners: what the closed path of a polyline much smaller than a pixel
// covers, painted at once instead of segment by segment.
function paintSpeck(buffer, width, height, x0, y0, x1, y1, hw, dirty) {
  const reach = hw + 1;
  const left = Math.max(0, Math.floor(x0 - reach));
  const right = Math.min(width - 1, Math.ceil(x1 + reach));
  const top = Math.max(0, Math.floor(y0 - reach));
  const bottom = Math.min(height - 1, Math.ceil(y1 + reach));
  if (left > right || top > bottom) return;
  const edge = hw + 0.5;
  for (let y = top; y <= bottom; y++) {
    const py = y + 0.5;
    const dy = py < y0 ? y0 - py : py > y1 ? py - y1 : 0;
    const row = y * width;
    for (let x = left; x <= right; x++) {
      const px = x + 0.5;
      const dx = px < x0 ? x0 - px : px > x1 ? px - x1 : 0;
      const c = edge - Math.sqrt(dx * dx + dy * dy);
      if (c > 0) cover(buffer, row + x, c);
    }
  }
  widen(dirty, left, top, right, bottom);
}

// A polyline no wider or taller than this (device pixels) is a speck.
const SPECK = 1;

// width × height device pixels. Answers {start(params), run(deadline, now),
// takeDirty(), compose(rgba, rect)}.
export function createOutlineRaster(width, height) {
  const solid = new Uint8Array(width * height);
  const dashed = new Uint8Array(width * height);
  let job = null;
  let dirty = [Infinity, Infinity, -1, -1];

  // params: {outline ({starts, xy}), scaleX, scaleY, offsetX, offsetY: the
  // device point of outline point (x, y) is (scaleX x + offsetX, scaleY y +
  // offsetY); lineWidth, dashOn, dashOff in device pixels}.
  // Both passes start out empty: the caller clears what it shows.
  function start(params) {
    solid.fill(0);
    dashed.fill(0);
    // Lines whose dashed pass the solid pass already painted (or found
    // off the pixels).
    job = { ...params, pass: 0, line: 0, painted: new Uint8Array(params.outline.starts.length - 1) };
    dirty = [Infinity, Infinity, -1, -1];
  }

  // The device box of points from … to − 1, and their closed length when
  // the box is a speck (else −1): [x0, y0, x1, y1, length].
  const box = [0, 0, 0, 0, 0];
  function lineBox(from, to) {
    const { outline, scaleX, scaleY, offsetX, offsetY } = job;
    const { xy } = outline;
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (let p = from; p < to; p++) {
      const x = xy[2 * p] * scaleX + offsetX;
      const y = xy[2 * p + 1] * scaleY + offsetY;
      if (x < x0) x0 = x;
      if (x > x1) x1 = x;
      if (y < y0) y0 = y;
      if (y > y1) y1 = y;
    }
    let length = -1;
    if (x1 - x0 <= SPECK && y1 - y0 <= SPECK) {
      length = 0;
      let px = xy[2 * (to - 1)] * scaleX + offsetX;
      let py = xy[2 * (to - 1) + 1] * scaleY + offsetY;
      for (let p = from; p < to; p++) {
        const x = xy[2 * p] * scaleX + offsetX;
        const y = xy[2 * p + 1] * scaleY + offsetY;
        length += Math.sqrt((x - px) * (x - px) + (y - py) * (y - py));
        px = x;
        py = y;
      }
    }
    box[0] = x0;
    box[1] = y0;
    box[2] = x1;
    box[3] = y1;
    box[4] = length;
    return box;
  }

  // Whether a box widened by the half width hw misses the pixels.
  function outside(b, hw) {
    return b[2] + hw + 1 < 0 || b[3] + hw + 1 < 0 || b[0] - hw - 1 > width || b[1] - hw - 1 > height;
  }

  // Calls visit(px, py, qx, qy) with the device ends of each segment of
  // the closed polyline of points from … to − 1, the closing one included.
  function walkClosed(from, to, visit) {
    const { outline, scaleX, scaleY, offsetX, offsetY } = job;
    const { xy } = outline;
    const fx = xy[2 * from] * scaleX + offsetX;
    const fy = xy[2 * from + 1] * scaleY + offsetY;
    let px = fx;
    let py = fy;
    for (let p = from + 1; p <= to; p++) {
      const closing = p === to;
      const qx = closing ? fx : xy[2 * p] * scaleX + offsetX;
      const qy = closing ? fy : xy[2 * p + 1] * scaleY + offsetY;
      visit(px, py, qx, qy);
      px = qx;
      py = qy;
    }
  }

  // One closed polyline, solid: every segment with round joins.
  function solidLine(line) {
    const { outline, lineWidth } = job;
    const { starts } = outline;
    const from = starts[line];
    const to = starts[line + 1];
    if (to - from < 2) return 0;
    const hw = lineWidth / 2;
    const b = lineBox(from, to);
    if (outside(b, hw)) {
      job.painted[line] = 1;
      return (to - from) >> 3;
    }
    if (b[4] >= 0) {
      if (b[4] > 0) paintSpeck(solid, width, height, b[0], b[1], b[2], b[3], hw, dirty);
      // A speck shorter than a dash lies wholly in the first dash.
      if (b[4] <= job.dashOn) {
        if (b[4] > 0) paintSpeck(dashed, width, height, b[0], b[1], b[2], b[3], hw, dirty);
        job.painted[line] = 1;
      }
      return 1;
    }
    walkClosed(from, to, (px, py, qx, qy) => paintSegment(solid, width, height, px, py, qx, qy, hw, true, true, dirty));
    return to - from;
  }

  // One closed polyline, dashed: the pattern starts afresh at its first
  // point and runs on across its corners; a dash has flat ends and bends
  // round a corner it runs across.
  function dashedLine(line) {
    const { outline, lineWidth, dashOn, dashOff } = job;
    const { starts } = outline;
    const from = starts[line];
    const to = starts[line + 1];
    if (to - from < 2 || job.painted[line]) return 0;
    const hw = lineWidth / 2;
    let on = true;
    let left = dashOn;
    let running = false; // a dash runs on from the previous segment
    walkClosed(from, to, (px, py, qx, qy) => {
      const dx = qx - px;
      const dy = qy - py;
      const length = Math.sqrt(dx * dx + dy * dy);
      let at = 0;
      while (at < length) {
        const step = Math.min(left, length - at);
        if (on) {
          const ends = step === left;
          const a = at / length;
          const b = (at + step) / length;
          paintSegment(dashed, width, height, px + dx * a, py + dy * a, px + dx * b, py + dy * b, hw,
            running && at === 0, !ends, dirty);
        }
        at += step;
        left -= step;
        if (left <= 0) {
          on = !on;
          left = on ? dashOn : dashOff;
          running = false;
        } else {
          running = on;
        }
      }
    });
    return to - from;
  }

  // Draws polylines until `deadline` (on the clock `now`) has passed or
  // the outline is done; answers whether it is done.
  function run(deadline, now) {
    if (!job) return true;
    const count = job.outline.starts.length - 1;
    let segments = 0;
    while (job.pass < 2) {
      if (job.line >= count) {
        job.pass += 1;
        job.line = 0;
        continue;
      }
      segments += job.pass === 0 ? solidLine(job.line) : dashedLine(job.line);
      job.line += 1;
      if (segments >= SEGMENTS_PER_CHECK) {
        segments = 0;
        if (now() >= deadline) break;
      }
    }
    return job.pass >= 2;
  }

  // The pixels changed since the last call, [x0, y0, x1, y1] inclusive, or
  // null.
  function takeDirty() {
    if (dirty[2] < dirty[0] || dirty[3] < dirty[1]) return null;
    const taken = dirty;
    dirty = [Infinity, Infinity, -1, -1];
    return taken;
  }

  // Writes straight RGBA (width × height × 4 bytes, whose buffer starts at
  // a multiple of 4) for the pixels of rect: the dashed pass over the
  // solid one.
  function compose(rgba, [x0, y0, x1, y1]) {
    const words = pixelWords();
    const out = new Uint32Array(rgba.buffer, rgba.byteOffset, width * height);
    for (let y = y0; y <= y1; y++) {
      const row = y * width;
      for (let i = row + x0; i <= row + x1; i++) out[i] = words[(solid[i] << 8) | dashed[i]];
    }
  }

  return { start, run, takeDirty, compose };
}
