// The Gaussian blur's taps, worked out once per radius on the CPU and handed
// to the shader as uniform arrays. Pixel n steps away weighs
// e^(-n²k) · clamp(R + 1 - n, 0, 1), so the outermost pixel fades in as the
// radius grows; neighbours n and n + 1 are read together by one linearly
// filtered sample at n + b / (a + b), weighted a + b.
export const MAX_BLUR_RADIUS = 64;
export const MAX_BLUR_PAIRS = MAX_BLUR_RADIUS / 2;

const clamp01 = (v) => Math.min(1, Math.max(0, v));

/** The radius as the blur uses it: 0 .. 64 (anything unreadable is 0). */
export function blurRadius(radius) {
  const r = Number(radius);
  return Number.isFinite(r) ? Math.min(MAX_BLUR_RADIUS, Math.max(0, r)) : 0;
}

/** Unnormalised weight of the pixel n steps from the centre. */
export function blurWeight(n, radius) {
  const R = blurRadius(radius);
  const sigma = Math.max(0.4375 * R, 0.25);
  return Math.exp((-n * n * 0.5) / (sigma * sigma)) * clamp01(R + 1 - n);
}

/** How many pixels to each side the blur reads (0 for radius 0). */
export function blurReach(radius) {
  return Math.ceil(blurRadius(radius));
}

/**
 * {centre, count, offsets, weights}: the normalised weight of the centre
 * pixel and, for each of `count` pairs, the offset in pixels of its read on
 * either side and the weight of each of the two reads. `out` may lend the
 * two arrays to fill.
 */
export function gaussianTaps(radius, out = null) {
  const taps = {
    centre: 1,
    count: 0,
    offsets: out?.offsets ?? new Float32Array(MAX_BLUR_PAIRS),
    weights: out?.weights ?? new Float32Array(MAX_BLUR_PAIRS),
  };
  taps.offsets.fill(0);
  taps.weights.fill(0);
  const R = blurRadius(radius);
  const reach = blurReach(R);
  let total = 1;
  let count = 0;
  for (let n = 1; n <= reach; n += 2) {
    const a = blurWeight(n, R);
    const b = blurWeight(n + 1, R);
    const sum = a + b;
    taps.offsets[count] = sum > 0 ? n + b / sum : n;
    taps.weights[count] = sum;
    total += 2 * sum;
    count += 1;
  }
  for (let i = 0; i < count; i++) taps.weights[i] /= total;
  taps.centre = 1 / total;
  taps.count = count;
  return taps;
}
