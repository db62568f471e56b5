// The samples a JPEG encoder at 4:2:0 makes from the flat image, computed
// exactly as libjpeg computes them, in integers: each pixel of the source
// (premultiplied, bottom row first) turned straight with the flat-output
// rounding and composed over white as the web view's canvas composes it
// (one lookup in uFlat, red channel at (c, a), for pixels that are not
// opaque), converted to Y, Cb and Cr with libjpeg's fixed-point formulas,
// and chroma averaged over 2 × 2 blocks with libjpeg's alternating bias. Four samples are packed into each output texel; output
// row r holds image row r counted from the top. Pixels past the right and
// bottom edges repeat the last ones, as libjpeg pads.
const samples = /* glsl */ `
uniform highp sampler2D uSource;
uniform highp sampler2D uFlat;
uniform ivec2 uSize;

int flatChannel(int c, int a) {
  return int(texelFetch(uFlat, ivec2(c, a), 0).r * 255.0 + 0.5);
}

// The flat pixel at (x, y), y counted from the top, clamped to the image.
ivec3 flatPixel(int x, int y) {
  ivec2 at = ivec2(clamp(x, 0, uSize.x - 1), uSize.y - 1 - clamp(y, 0, uSize.y - 1));
  ivec4 p = ivec4(texelFetch(uSource, at, 0) * 255.0 + 0.5);
  if (p.a == 255) return p.rgb;
  return ivec3(flatChannel(p.r, p.a), flatChannel(p.g, p.a), flatChannel(p.b, p.a));
}

int luma(ivec3 c) { return (19595 * c.r + 38470 * c.g + 7471 * c.b + 32768) >> 16; }
int blueDifference(ivec3 c) { return (-11059 * c.r - 21709 * c.g + 32768 * c.b + 8388608 + 32767) >> 16; }
int redDifference(ivec3 c) { return (32768 * c.r - 27439 * c.g - 5329 * c.b + 8388608 + 32767) >> 16; }
`;

// Y: texel x holds the samples of columns 4x to 4x + 3.
export const jpegLumaFragment = /* glsl */ `
${samples}
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  vec4 samples4;
  for (int k = 0; k < 4; k++) samples4[k] = float(luma(flatPixel(texel.x * 4 + k, texel.y))) / 255.0;
  gl_FragColor = samples4;
}
`;

// Cb and Cr: texel x holds (Cb, Cr) of chroma columns 2x and 2x + 1.
export const jpegChromaFragment = /* glsl */ `
${samples}
void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  vec4 samples4;
  for (int k = 0; k < 2; k++) {
    int column = texel.x * 2 + k;
    int bias = (column & 1) == 1 ? 2 : 1;
    int blue = bias;
    int red = bias;
    for (int dy = 0; dy < 2; dy++) {
      for (int dx = 0; dx < 2; dx++) {
        ivec3 c = flatPixel(column * 2 + dx, texel.y * 2 + dy);
        blue += blueDifference(c);
        red += redDifference(c);
      }
    }
    samples4[2 * k] = float(blue >> 2) / 255.0;
    samples4[2 * k + 1] = float(red >> 2) / 255.0;
  }
  gl_FragColor = samples4;
}
`;
