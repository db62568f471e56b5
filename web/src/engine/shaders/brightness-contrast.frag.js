import { adjustmentFragment } from './straight-colour.glsl.js';

export const brightnessContrastFragment = adjustmentFragment(/* glsl */ `
uniform float uBrightness;
uniform float uContrast;
vec3 adjust(vec3 u) {
  return clamp((u - 0.5) * uContrast + 0.5 + uBrightness, 0.0, 1.0);
}
`);
