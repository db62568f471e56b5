// One texel per 16 × 16 cell of the layer: red the largest alpha in the
// cell, green the smallest of every channel of every pixel in it. Both are
// byte values of the layer, so they come out of the RGBA8 target exact.
export const BLANK_CELL = 16;

export const blankCellsFragment = /* glsl */ `
uniform sampler2D uLayer;
uniform ivec2 uSize;
void main() {
  ivec2 first = ivec2(gl_FragCoord.xy) * ${BLANK_CELL};
  ivec2 last = min(first + ${BLANK_CELL}, uSize);
  float largestAlpha = 0.0;
  float smallest = 1.0;
  for (int y = first.y; y < last.y; y++) {
    for (int x = first.x; x < last.x; x++) {
      vec4 t = texelFetch(uLayer, ivec2(x, y), 0);
      largestAlpha = max(largestAlpha, t.a);
      smallest = min(smallest, min(min(t.r, t.g), min(t.b, t.a)));
    }
  }
  gl_FragColor = vec4(largestAlpha, smallest, 0.0, 1.0);
}
`;
