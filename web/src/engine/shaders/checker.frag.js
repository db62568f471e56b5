// 8 × 8 document-pixel cells counted from the bottom-left corner, whose cell
// is the darker grey (0.35 stores as 89, 0.45 as 115).
export const checkerFragment = /* glsl */ `
uniform vec2 uSize;
varying vec2 vUv;
void main() {
  vec2 cell = floor(vUv * uSize / 8.0);
  float grey = mod(cell.x + cell.y, 2.0) < 1.0 ? 0.35 : 0.45;
  gl_FragColor = vec4(vec3(grey), 1.0);
}
`;
