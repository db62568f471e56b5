// Writes the fill colour (premultiplied, as bytes / 255) over the pixels
// of a packed region mask and leaves every other pixel as it is: drawn
// straight into the layer, with the rest discarded.
export const fillApplyFragment = /* glsl */ `
uniform sampler2D uRegion;
uniform vec4 uFill;
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  uvec4 b = uvec4(round(texelFetch(uRegion, ivec2(p.x >> 5, p.y), 0) * 255.0));
  uint word = b.r | (b.g << 8u) | (b.b << 16u) | (b.a << 24u);
  if (((word >> uint(p.x & 31)) & 1u) == 0u) discard;
  gl_FragColor = uFill;
}
`;
