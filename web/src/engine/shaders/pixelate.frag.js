// Cells of uCell × uCell pixels from the bottom-left corner; every pixel
// takes one linearly filtered read at its cell's centre point (for an even
// cell the average of the four pixels around it), clamped to the image for
// the partial cells at the top and right edges.
export const pixelateFragment = /* glsl */ `
uniform sampler2D uTex;
uniform vec2 uTexel;
uniform float uCell;
varying vec2 vUv;
void main() {
  vec2 size = 1.0 / uTexel;
  float cell = max(uCell, 1.0);
  vec2 pixel = floor(vUv * size);
  // The half pixel keeps the division away from whole numbers.
  vec2 start = floor((pixel + 0.5) / cell) * cell;
  vec2 centre = clamp(start + 0.5 * cell, vec2(0.5), size - 0.5);
  gl_FragColor = texture2D(uTex, centre * uTexel);
}
`;
