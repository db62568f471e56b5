// The paint bucket's test of one pixel, exact, as the native core's bucket
// fill makes it: inside the selection (its rectangle, and its mask when it
// has one), and every channel of the pixel's straight colour within the
// tolerance of the seed's. Straight colour is c × 255 / a rounded half to
// even, capped at 255; 0 where a is 0. Pixels are addressed as texels:
// column, target row (0 = bottom row).
export const fillTestGlsl = /* glsl */ `
uniform sampler2D uLayer;
uniform ivec2 uSeed;
uniform int uLimit;
uniform bool uClip;
uniform ivec4 uClipRect;
uniform bool uClipMask;
uniform sampler2D uMask;
uniform int uHeight;

// The quotient comes from a float division (fast where integer division is
// not) and is then made exact: n and a are small integers, so the
// remainder is exact and a quotient one off is put right.
ivec3 straightColour(ivec4 t) {
  if (t.a == 255) return t.rgb;
  if (t.a == 0) return ivec3(0);
  ivec3 n = t.rgb * 255;
  ivec3 q = ivec3(vec3(n) / float(t.a));
  ivec3 r = n - q * t.a;
  ivec3 low = ivec3(lessThan(r, ivec3(0)));
  q -= low;
  r += low * t.a;
  ivec3 high = ivec3(greaterThanEqual(r, ivec3(t.a)));
  q += high;
  r -= high * t.a;
  ivec3 twice = 2 * r;
  ivec3 up = ivec3(greaterThan(twice, ivec3(t.a))) | (ivec3(equal(twice, ivec3(t.a))) & (q & 1));
  return min(q + up, ivec3(255));
}

ivec4 texelBytes(ivec2 p) {
  return ivec4(round(texelFetch(uLayer, p, 0) * 255.0));
}

// uClipRect is in document pixels (top-left origin); the mask's texel row 0
// is the rectangle's top row.
bool inSelection(ivec2 p) {
  if (!uClip) return true;
  int mx = p.x - uClipRect.x;
  int my = uHeight - 1 - p.y - uClipRect.y;
  if (mx < 0 || my < 0 || mx >= uClipRect.z || my >= uClipRect.w) return false;
  return !uClipMask || texelFetch(uMask, ivec2(mx, my), 0).r > 0.0;
}

// seedBytes: the seed's texel; seed: its straight colour and alpha.
bool fillAccepts(ivec2 p, ivec4 seedBytes, ivec4 seed) {
  if (!inSelection(p)) return false;
  ivec4 t = texelBytes(p);
  if (t == seedBytes) return true;
  ivec4 d = abs(ivec4(straightColour(t), t.a) - seed);
  return max(max(d.r, d.g), max(d.b, d.a)) <= uLimit;
}
`;
