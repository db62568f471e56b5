// The blend pass for a rectangle of the composite drawn through small
// scratch targets: pixels are addressed by integer coordinates, the
// fragment's pixel plus uDstShift in the backdrop and plus uDocShift in the
// document (target rows), so every read lands exactly on a texel.
import { blendFunctions } from './blend-functions.glsl.js';

export const regionBlendFragment = /* glsl */ `
uniform sampler2D uDst;
uniform sampler2D uSrc;
uniform float uOpacity;
uniform int uMode;
uniform ivec2 uDstShift;
uniform ivec2 uDocShift;
uniform vec2 uDocSize;
uniform vec2 uOffsetUv;
uniform bool uWholeOffset;
uniform ivec2 uOffsetPx;
${blendFunctions}
void main() {
  ivec2 px = ivec2(gl_FragCoord.xy);
  vec4 D = texelFetch(uDst, px + uDstShift, 0);
  ivec2 doc = px + uDocShift;
  vec4 S = vec4(0.0);
  if (uWholeOffset) {
    ivec2 sp = doc - uOffsetPx;
    if (sp.x >= 0 && sp.y >= 0 && float(sp.x) < uDocSize.x && float(sp.y) < uDocSize.y) S = texelFetch(uSrc, sp, 0);
  } else {
    vec2 suv = (vec2(doc) + 0.5) / uDocSize - uOffsetUv;
    if (suv.x >= 0.0 && suv.x <= 1.0 && suv.y >= 0.0 && suv.y <= 1.0) S = texture2D(uSrc, suv);
  }
  gl_FragColor = blendOver(uMode, D, S * uOpacity);
}
`;
