// One layer over the backdrop, both premultiplied. The mode functions work on
// straight colours; the result is premultiplied source-over of the mixed
// colour, so a mode acts only as far as a backdrop exists.
export const blendFragment = /* glsl */ `
uniform sampler2D uDst;
uniform sampler2D uSrc;
uniform float uOpacity;
uniform int uMode;
uniform vec2 uOffsetUv;
varying vec2 vUv;

vec3 blendChannels(vec3 b, vec3 s) {
  if (uMode == 1) return b * s;
  if (uMode == 2) return 1.0 - (1.0 - b) * (1.0 - s);
  if (uMode == 3) {
    return mix(1.0 - 2.0 * (1.0 - b) * (1.0 - s), 2.0 * b * s, vec3(lessThan(b, vec3(0.5))));
  }
  if (uMode == 4) return min(b, s);
  if (uMode == 5) return max(b, s);
  if (uMode == 6) return abs(b - s);
  if (uMode == 7) return min(b + s, vec3(1.0));
  if (uMode == 8) return 1.0 - min(vec3(1.0), (1.0 - b) / max(s, vec3(0.0001)));
  if (uMode == 9) return min(vec3(1.0), b / max(1.0 - s, vec3(0.0001)));
  if (uMode == 10) return b + s - 2.0 * b * s;
  if (uMode == 11) return 1.0 - abs(1.0 - b - s);
  return s;
}

void main() {
  vec4 D = texture2D(uDst, vUv);
  vec2 suv = vUv - uOffsetUv;
  float inside = (suv.x < 0.0 || suv.x > 1.0 || suv.y < 0.0 || suv.y > 1.0) ? 0.0 : 1.0;
  vec4 S = texture2D(uSrc, suv) * inside * uOpacity;
  vec3 Cs = S.a > 0.0 ? S.rgb / S.a : vec3(0.0);
  vec3 Cb = D.a > 0.0 ? D.rgb / D.a : vec3(0.0);
  vec3 Cm = (1.0 - D.a) * Cs + D.a * blendChannels(Cb, Cs);
  float alpha = S.a + D.a * (1.0 - S.a);
  gl_FragColor = vec4(S.a * Cm + D.a * (1.0 - S.a) * Cb, alpha);
}
`;
