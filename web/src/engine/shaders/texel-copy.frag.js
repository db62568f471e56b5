// Copies texels exactly, one per pixel: the target's pixel p takes the
// source texel p + uOffset, with no filtering.
export const texelCopyFragment = /* glsl */ `
uniform sampler2D uTex;
uniform ivec2 uOffset;
void main() {
  gl_FragColor = texelFetch(uTex, ivec2(gl_FragCoord.xy) + uOffset, 0);
}
`;
