// Small PNG files for the reader's tests: written by libpng itself in any
// colour type, bit depth and interlacing, or laid out by hand to declare a
// size that the stored data cannot hold.
#pragma once

#include <cstdint>
#include <vector>

namespace png_fixtures {

enum class Colour { Grey = 0, Rgb = 2, Palette = 3, GreyAlpha = 4, Rgba = 6 };

struct PngSpec {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    Colour colour = Colour::Rgba;
    int bits = 8;                          // 1, 2, 4, 8 or 16, as the colour type allows
    bool interlaced = false;               // Adam7
    std::vector<std::uint8_t> palette;     // RGB triples
    std::vector<std::uint16_t> transparency;  // tRNS: palette alphas, or the one grey or RGB colour
    std::vector<std::uint16_t> samples;    // one value a sample, rows top first; empty: all zero
};

std::vector<std::uint8_t> write_png(const PngSpec& spec);

// Signature, an IHDR of an 8-bit RGBA image of width x height, one IDAT of
// data_bytes zero bytes and IEND, each chunk with its right CRC.
std::vector<std::uint8_t> declared_rgba_png(std::uint32_t width, std::uint32_t height, std::uint32_t data_bytes);

}  // namespace png_fixtures
