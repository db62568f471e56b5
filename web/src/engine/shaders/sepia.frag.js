import { adjustmentFragment } from './straight-colour.glsl.js';

export const sepiaFragment = adjustmentFragment(/* glsl */ `
vec3 adjust(vec3 u) {
  return clamp(vec3(
    dot(u, vec3(0.393, 0.769, 0.189)),
    dot(u, vec3(0.349, 0.686, 0.168)),
    dot(u, vec3(0.272, 0.534, 0.131))), 0.0, 1.0);
}
`);
