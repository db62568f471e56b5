// Colour adjustments work on straight colour: a premultiplied texel is
// divided by its alpha (transparent texels give black), adjusted, and
// multiplied back with the alpha kept.
export const straightColourGlsl = /* glsl */ `
vec3 unpremultiply(vec4 t) {
  return t.a > 0.0 ? t.rgb / t.a : vec3(0.0);
}
vec4 premultiply(vec3 c, float a) {
  return vec4(clamp(c, 0.0, 1.0) * a, a);
}
`;

// The body of a colour adjustment: `adjust(u)` maps a straight colour to
// the adjusted one.
export function adjustmentFragment(uniformsAndHelpers) {
  return /* glsl */ `
uniform sampler2D uTex;
varying vec2 vUv;
${straightColourGlsl}
${uniformsAndHelpers}
void main() {
  vec4 t = texture2D(uTex, vUv);
  gl_FragColor = premultiply(adjust(unpremultiply(t)), t.a);
}
`;
}
