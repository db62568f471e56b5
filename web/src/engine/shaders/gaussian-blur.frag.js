// One direction of the separable Gaussian blur on premultiplied values. The
// taps come precomputed (see gaussian-kernel.js): each pair of neighbours
// n, n + 1 is one linearly filtered read at a fractional offset on each
// side. Reads past the edge repeat the edge pixel (clamped addressing).
import { MAX_BLUR_PAIRS } from '../gaussian-kernel.js';

export const gaussianBlurFragment = /* glsl */ `
#define MAX_PAIRS ${MAX_BLUR_PAIRS}
uniform sampler2D uTex;
uniform vec2 uTexel;
uniform vec2 uDir;
uniform float uCentreWeight;
uniform int uPairCount;
uniform float uPairOffsets[MAX_PAIRS];
uniform float uPairWeights[MAX_PAIRS];
varying vec2 vUv;
void main() {
  vec2 stepUv = uDir * uTexel;
  vec4 sum = texture2D(uTex, vUv) * uCentreWeight;
  for (int i = 0; i < MAX_PAIRS; i++) {
    if (i >= uPairCount) break;
    vec2 d = stepUv * uPairOffsets[i];
    sum += (texture2D(uTex, vUv + d) + texture2D(uTex, vUv - d)) * uPairWeights[i];
  }
  gl_FragColor = sum;
}
`;
