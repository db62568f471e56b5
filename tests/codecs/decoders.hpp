// Independent decoders for the encoder tests: libpng's and libjpeg's own
// readers, which share no code with the encoders under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace codecs_test {

struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // RGBA for PNG, RGB for JPEG, top row first
    std::string error;                 // empty when the file decoded
};

Decoded decode_png(const std::vector<std::uint8_t>& file);
Decoded decode_jpeg(const std::vector<std::uint8_t>& file);

// The filter type byte of every row of a PNG's image data (the IDAT
// chunks inflated).
std::vector<std::uint8_t> png_row_filters(const std::vector<std::uint8_t>& file, std::uint32_t width, std::uint32_t height);

}  // namespace codecs_test
