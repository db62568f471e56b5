import { adjustmentFragment } from './straight-colour.glsl.js';

// Rec. 709 luminance weights.
export const grayscaleFragment = adjustmentFragment(/* glsl */ `
vec3 adjust(vec3 u) {
  return vec3(dot(u, vec3(0.2126, 0.7152, 0.0722)));
}
`);
