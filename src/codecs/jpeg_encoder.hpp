// JPEG files from straight RGBA, top row first, with libjpeg-turbo: the
// pixels composed over opaque white as the web view's canvas composes white
// behind them (over_white_channel), baseline, 4:2:0 chroma subsampling,
// libjpeg's quality scale, the standard Huffman tables. Strips of whole MCU
// rows are encoded on every core and joined with restart markers between
// them, which decodes to exactly the pixels of a single pass.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace codecs {

// quality is libjpeg's 0 to 100 (0 counts as 1; the web view's 0.92 is 92).
// Throws std::invalid_argument (BAD_IMAGE_TEXT, a quality outside 0 to
// 100, or a side above 65,535, which JPEG cannot store) and std::bad_alloc.
std::vector<std::uint8_t> encode_jpeg(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                      std::uint32_t height, int quality);

}  // namespace codecs
