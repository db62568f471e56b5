// One layer over the backdrop, both premultiplied, sampled at the same
// texture coordinate (the source shifted by the layer's offset).
import { blendFunctions } from './blend-functions.glsl.js';

export const blendFragment = /* glsl */ `
uniform sampler2D uDst;
uniform sampler2D uSrc;
uniform float uOpacity;
uniform int uMode;
uniform vec2 uOffsetUv;
varying vec2 vUv;
${blendFunctions}
void main() {
  vec4 D = texture2D(uDst, vUv);
  vec2 suv = vUv - uOffsetUv;
  float inside = (suv.x < 0.0 || suv.x > 1.0 || suv.y < 0.0 || suv.y > 1.0) ? 0.0 : 1.0;
  gl_FragColor = blendOver(uMode, D, texture2D(uSrc, suv) * inside * uOpacity);
}
`;
