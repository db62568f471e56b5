// PNG files from straight RGBA, top row first: 8-bit RGBA, rows filtered
// as libpng does by default, the filtered image deflated on every core
// into one zlib stream (common/parallel_deflate) at zlib's level 6 with
// libpng's default strategy for filtered rows, and the chunks (IHDR, IDAT,
// IEND) written by libpng.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace codecs {

// The whole PNG file. Throws std::invalid_argument (BAD_IMAGE_TEXT, or for
// a side above 2^31 − 1, which PNG cannot store) and std::bad_alloc.
std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace codecs
