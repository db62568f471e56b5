// A soft ellipse filling the quad: d is 1 on the outline.
export const ellipseFragment = /* glsl */ `
uniform vec3 uColor;
uniform float uHardness;
uniform float uFlow;
varying vec2 vUv;
void main() {
  float d = 2.0 * distance(vUv, vec2(0.5));
  float a = (1.0 - smoothstep(uHardness, 1.0, d)) * uFlow;
  if (a <= 0.003) discard;
  gl_FragColor = vec4(uColor * a, a);
}
`;
