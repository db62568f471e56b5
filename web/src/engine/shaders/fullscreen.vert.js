// Vertex shader of the full-screen quad: vUv runs 0..1 from the bottom-left
// to the top-right corner of the bound target.
export const fullscreenVertex = /* glsl */ `
varying vec2 vUv;
void main() {
  vUv = uv;
  gl_Position = projectionMatrix * modelViewMatrix * vec4(position, 1.0);
}
`;
