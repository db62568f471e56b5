// A straight-alpha texel, premultiplied for drawing over.
export const imageFragment = /* glsl */ `
uniform sampler2D uTex;
varying vec2 vUv;
void main() {
  vec4 t = texture2D(uTex, vUv);
  gl_FragColor = vec4(t.rgb * t.a, t.a);
}
`;
