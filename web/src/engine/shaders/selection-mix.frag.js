// Keeps each pixel exactly: the unfiltered pixel outside the selection, the
// effect's result inside. The mask covers the selection's rectangle only;
// uMaskOrigin is that rectangle's bottom-left corner in target pixels.
export const selectionMixFragment = /* glsl */ `
uniform sampler2D uOriginal;
uniform sampler2D uEffect;
uniform sampler2D uMask;
uniform vec2 uMaskOrigin;
uniform vec2 uMaskSize;
varying vec2 vUv;
void main() {
  float m = texture2D(uMask, (gl_FragCoord.xy - uMaskOrigin) / uMaskSize).a;
  vec4 o = texture2D(uOriginal, vUv);
  vec4 e = texture2D(uEffect, vUv);
  gl_FragColor = o * (1.0 - m) + e * m;
}
`;
