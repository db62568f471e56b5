// A linear-light texel encoded to sRGB (IEC 61966-2-1), premultiplied.
export const hdrFragment = /* glsl */ `
uniform sampler2D uTex;
uniform float uExposure;
varying vec2 vUv;
void main() {
  vec4 t = texture2D(uTex, vUv);
  vec3 x = max(t.rgb, vec3(0.0)) * uExposure;
  vec3 encoded = mix(1.055 * pow(x, vec3(1.0 / 2.4)) - 0.055, 12.92 * x, vec3(lessThan(x, vec3(0.0031308))));
  vec3 c = clamp(encoded, 0.0, 1.0);
  float a = clamp(t.a, 0.0, 1.0);
  gl_FragColor = vec4(c * a, a);
}
`;
