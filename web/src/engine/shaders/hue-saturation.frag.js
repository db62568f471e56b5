import { adjustmentFragment } from './straight-colour.glsl.js';

// Hue in turns (0..1). The small constants keep greys at saturation 0 and
// hue 0 instead of dividing by zero.
export const hueSaturationFragment = adjustmentFragment(/* glsl */ `
uniform float uHue;
uniform float uSaturation;
uniform float uValue;
vec3 rgb2hsv(vec3 c) {
  vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
  vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
  vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
  float d = q.x - min(q.w, q.y);
  float e = 1.0e-10;
  return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
vec3 hsv2rgb(float h, float s, float v) {
  vec3 k = clamp(abs(fract(h + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0) - 1.0, 0.0, 1.0);
  return v * mix(vec3(1.0), k, s);
}
vec3 adjust(vec3 u) {
  vec3 hsv = rgb2hsv(u);
  float h = fract(hsv.x + uHue / 360.0);
  float s = clamp(hsv.y * uSaturation, 0.0, 1.0);
  float v = clamp(hsv.z * uValue, 0.0, 1.0);
  return hsv2rgb(h, s, v);
}
`);
