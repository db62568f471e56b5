// The samples a JPEG encoder at 4:2:0 makes from the flat image, computed
// exactly as libjpeg computes them, in integers: each pixel of the source
// (premultiplied, bottom row first) turned straight with the flat-output
// rounding and composed over white as the web view's canvas composes it
// (one lookup in uFlat, red channel at (c, a), for pixels that are not
// opaque), converted to Y, Cb and Cr with libjpeg's fixed-point formulas,
// and chroma averaged over 2 × 2 blocks with libjpeg's alternating bias.
//
// One pass: texel (x, r) covers the 4 × 2 pixels from column 4x of image
// rows 2r and 2r + 1 (counted from the top), each pixel fetched once, and
// writes three targets: the four Y samples of row 2r, those of row 2r + 1,
// and the (Cb, Cr) pairs of chroma columns 2x and 2x + 1. Pixels past the
// right and bottom edges repeat the last ones, as libjpeg pads.
export const jpegPlanesFragment = /* glsl */ `
uniform highp sampler2D uSource;
uniform highp sampler2D uFlat;
uniform ivec2 uSize;

layout(location = 0) out highp vec4 evenRowLuma;
layout(location = 1) out highp vec4 oddRowLuma;
layout(location = 2) out highp vec4 chromaPairs;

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

void main() {
  ivec2 texel = ivec2(gl_FragCoord.xy);
  int left = texel.x * 4;
  int top = texel.y * 2;
  vec4 even;
  vec4 odd;
  vec4 pairs;
  for (int k = 0; k < 2; k++) {
    int x = left + 2 * k;
    ivec3 a = flatPixel(x, top);
    ivec3 b = flatPixel(x + 1, top);
    ivec3 c = flatPixel(x, top + 1);
    ivec3 d = flatPixel(x + 1, top + 1);
    even[2 * k] = float(luma(a)) / 255.0;
    even[2 * k + 1] = float(luma(b)) / 255.0;
    odd[2 * k] = float(luma(c)) / 255.0;
    odd[2 * k + 1] = float(luma(d)) / 255.0;
    // Chroma column 2x + k: odd columns take the larger bias.
    int bias = k + 1;
    int blue = blueDifference(a) + blueDifference(b) + blueDifference(c) + blueDifference(d) + bias;
    int red = redDifference(a) + redDifference(b) + redDifference(c) + redDifference(d) + bias;
    pairs[2 * k] = float(blue >> 2) / 255.0;
    pairs[2 * k + 1] = float(red >> 2) / 255.0;
  }
  evenRowLuma = even;
  oddRowLuma = odd;
  chromaPairs = pairs;
}
`;
