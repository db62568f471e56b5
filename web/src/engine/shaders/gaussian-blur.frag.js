// One direction of the separable Gaussian blur on premultiplied values. The
// taps come precomputed (see gaussian-kernel.js): each pair of neighbours
// n, n + 1 is one linearly filtered read at a fractional offset on each
// side. Two pairs travel in one vec4 (offset, weight, offset, weight), so
// each loop step makes four reads. Reads past the edge repeat the edge
// pixel (clamped addressing).
import { MAX_BLUR_PAIRS } from '../gaussian-kernel.js';

export const gaussianBlurFragment = /* glsl */ `
#define MAX_QUADS ${MAX_BLUR_PAIRS / 2}
uniform sampler2D uTex;
uniform vec2 uTexel;
uniform vec2 uDir;
uniform float uCentreWeight;
uniform int uQuadCount;
uniform vec4 uPairs[MAX_QUADS];
varying vec2 vUv;
void main() {
  vec2 stepUv = uDir * uTexel;
  vec4 sum = texture2D(uTex, vUv) * uCentreWeight;
  for (int i = 0; i < MAX_QUADS; i++) {
    if (i >= uQuadCount) break;
    vec4 q = uPairs[i];
    vec2 a = stepUv * q.x;
    vec2 b = stepUv * q.z;
    sum += (texture2D(uTex, vUv + a) + texture2D(uTex, vUv - a)) * q.y
         + (texture2D(uTex, vUv + b) + texture2D(uTex, vUv - b)) * q.w;
  }
  gl_FragColor = sum;
}
`;
