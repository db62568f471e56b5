// Only the texture's alpha matters: the erase blending keeps destination ×
// (1 − alpha).
export const eraseTextureFragment = /* glsl */ `
uniform sampler2D uTex;
varying vec2 vUv;
void main() {
  gl_FragColor = vec4(0.0, 0.0, 0.0, texture2D(uTex, vUv).a);
}
`;
