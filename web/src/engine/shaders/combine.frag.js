// The layer's untouched pixels with the stroke buffer over them (paint) or
// taken out of them (erase), limited to the selection mask when there is one.
export const combineFragment = /* glsl */ `
uniform sampler2D uLayer;
uniform sampler2D uStroke;
uniform sampler2D uMask;
uniform bool uUseMask;
uniform bool uErase;
varying vec2 vUv;
void main() {
  vec4 b = texture2D(uLayer, vUv);
  vec4 s = texture2D(uStroke, vUv);
  if (uUseMask) s *= texture2D(uMask, vUv).a;
  gl_FragColor = uErase ? b * (1.0 - s.a) : s + b * (1.0 - s.a);
}
`;
