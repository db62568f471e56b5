import { adjustmentFragment } from './straight-colour.glsl.js';

export const invertFragment = adjustmentFragment(/* glsl */ `
vec3 adjust(vec3 u) {
  return 1.0 - u;
}
`);
