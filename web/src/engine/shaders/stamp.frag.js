// A capsule dab: coverage falls off smoothly from the segment out to the
// radius; with chalk, the paper's teeth decide where pigment lands. P is the
// fragment's offset from the segment's midpoint, x along the segment.
export const stampFragment = /* glsl */ `
uniform vec3 uColor;
uniform float uHardness;
uniform float uFlow;
uniform float uRadius;
uniform float uHalfLength;
uniform vec2 uQuadSize;
uniform float uChalk;
uniform vec2 uDir;
uniform sampler2D uPaper;
uniform float uPaperSize;
uniform float uTargetHeight;
varying vec2 vUv;

float hashv(vec2 p) {
  return fract(sin(127.1 * p.x + 311.7 * p.y) * 43758.5453);
}

float vnoise(vec2 p) {
  vec2 i = floor(p);
  vec2 f = fract(p);
  vec2 t = f * f * (3.0 - 2.0 * f);
  float a = hashv(i);
  float b = hashv(i + vec2(1.0, 0.0));
  float c = hashv(i + vec2(0.0, 1.0));
  float d = hashv(i + vec2(1.0, 1.0));
  return mix(mix(a, b, t.x), mix(c, d, t.x), t.y);
}

float chalkCoverage(float c, vec2 P) {
  vec2 doc = vec2(gl_FragCoord.x, uTargetHeight - gl_FragCoord.y);
  float tooth = texture2D(uPaper, doc / uPaperSize).r;
  float ahead = texture2D(uPaper, (doc + 1.5 * uDir) / uPaperSize).r;
  float slope = max(0.0, tooth - ahead);
  float deposit = 1.35 * c + 1.1 * slope - 0.95 * tooth;
  float k = clamp((deposit - 0.02) / 0.30, 0.0, 1.0);
  k = k * k * (3.0 - 2.0 * k);
  k *= 0.50 + 0.70 * tooth;
  float streak = vnoise(vec2(0.15 * P.x + 7.3, 0.6 * P.y + 2.1));
  k *= 0.82 + 0.30 * streak;
  k *= clamp(c / 0.12, 0.0, 1.0);
  return min(k, 1.0);
}

void main() {
  vec2 P = (vUv - 0.5) * uQuadSize;
  float d = length(vec2(max(abs(P.x) - uHalfLength, 0.0), P.y));
  float w = max(uRadius * (1.0 - uHardness), 1.0);
  if (uChalk > 0.5) w = max(w, 0.35 * uRadius);
  float c = clamp((uRadius + 0.5 - d) / w, 0.0, 1.0);
  c = c * c * (3.0 - 2.0 * c);
  if (uChalk > 0.5) c = chalkCoverage(c, P);
  float a = c * uFlow;
  if (a <= 0.001) discard;
  gl_FragColor = vec4(uColor * a, a);
}
`;
