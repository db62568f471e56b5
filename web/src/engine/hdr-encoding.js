// Linear light to sRGB (IEC 61966-2-1), as the HDR draw encodes float images.
export function lin2srgb(x) {
  return x < 0.0031308 ? 12.92 * x : 1.055 * Math.pow(x, 1 / 2.4) - 0.055;
}

const clamp01 = (v) => Math.min(1, Math.max(0, v));

/**
 * The premultiplied output [r, g, b, a] in 0..1 of one linear texel
 * [r, g, b, a] (straight alpha) at the given exposure.
 */
export function encodeHdrTexel(texel, exposure = 1) {
  const a = clamp01(texel[3]);
  const out = [0, 0, 0, a];
  for (let c = 0; c < 3; c++) {
    out[c] = clamp01(lin2srgb(Math.max(texel[c], 0) * exposure)) * a;
  }
  return out;
}
