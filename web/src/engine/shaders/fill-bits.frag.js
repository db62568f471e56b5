// The pixels the paint bucket accepts, packed 32 to a texel: the texel at
// (word, row) holds columns 32 × word to 32 × word + 31 of that target row,
// bit k of byte j being column 32 × word + 8j + k (the core's packed masks).
// A seed outside the selection accepts nothing, as in the core.
import { fillTestGlsl } from './fill-test.glsl.js';

export const fillBitsFragment = /* glsl */ `
${fillTestGlsl}
uniform int uWidth;
void main() {
  ivec2 word = ivec2(gl_FragCoord.xy);
  if (!inSelection(uSeed)) {
    gl_FragColor = vec4(0.0);
    return;
  }
  ivec4 seedBytes = texelBytes(uSeed);
  ivec4 seed = ivec4(straightColour(seedBytes), seedBytes.a);
  uint bits = 0u;
  int first = word.x * 32;
  int count = min(32, uWidth - first);
  for (int k = 0; k < count; k++) {
    if (fillAccepts(ivec2(first + k, word.y), seedBytes, seed)) bits |= 1u << uint(k);
  }
  gl_FragColor = vec4(uvec4(bits, bits >> 8u, bits >> 16u, bits >> 24u) & 255u) / 255.0;
}
`;
