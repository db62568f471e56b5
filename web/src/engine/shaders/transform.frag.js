// Samples the texture at M · (vUv, 1); outside 0..1 gives transparent black.
// The optional mask is read at the destination position.
export const transformFragment = /* glsl */ `
uniform sampler2D uTex;
uniform mat3 uUvMatrix;
uniform sampler2D uMask;
uniform bool uUseMask;
varying vec2 vUv;
void main() {
  vec2 uv = (uUvMatrix * vec3(vUv, 1.0)).xy;
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) {
    gl_FragColor = vec4(0.0);
    return;
  }
  vec4 c = texture2D(uTex, uv);
  if (uUseMask) c *= texture2D(uMask, vUv).a;
  gl_FragColor = c;
}
`;
