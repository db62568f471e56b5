// The checker background for a rectangle drawn into a scratch target: the
// cell comes from the document pixel, the fragment's pixel plus uDocShift.
export const regionCheckerFragment = /* glsl */ `
uniform ivec2 uDocShift;
void main() {
  ivec2 cell = (ivec2(gl_FragCoord.xy) + uDocShift) / 8;
  float grey = (cell.x + cell.y) % 2 == 0 ? 0.35 : 0.45;
  gl_FragColor = vec4(vec3(grey), 1.0);
}
`;
