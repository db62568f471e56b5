// The twelve per-channel blend functions on straight colours, shared by the
// blend passes; mode 0 and any mode outside 1..11 give the source.
export const blendFunctions = /* glsl */ `
vec3 blendChannels(int mode, vec3 b, vec3 s) {
  if (mode == 1) return b * s;
  if (mode == 2) return 1.0 - (1.0 - b) * (1.0 - s);
  if (mode == 3) {
    return mix(1.0 - 2.0 * (1.0 - b) * (1.0 - s), 2.0 * b * s, vec3(lessThan(b, vec3(0.5))));
  }
  if (mode == 4) return min(b, s);
  if (mode == 5) return max(b, s);
  if (mode == 6) return abs(b - s);
  if (mode == 7) return min(b + s, vec3(1.0));
  if (mode == 8) return 1.0 - min(vec3(1.0), (1.0 - b) / max(s, vec3(0.0001)));
  if (mode == 9) return min(vec3(1.0), b / max(1.0 - s, vec3(0.0001)));
  if (mode == 10) return b + s - 2.0 * b * s;
  if (mode == 11) return 1.0 - abs(1.0 - b - s);
  return s;
}

// The source (already scaled by opacity) over the backdrop, both
// premultiplied, the mode acting only as far as a backdrop exists.
vec4 blendOver(int mode, vec4 D, vec4 S) {
  vec3 Cs = S.a > 0.0 ? S.rgb / S.a : vec3(0.0);
  vec3 Cb = D.a > 0.0 ? D.rgb / D.a : vec3(0.0);
  vec3 Cm = (1.0 - D.a) * Cs + D.a * blendChannels(mode, Cb, Cs);
  return vec4(S.a * Cm + D.a * (1.0 - S.a) * Cb, S.a + D.a * (1.0 - S.a));
}
`;
