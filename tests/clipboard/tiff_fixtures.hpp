// Small TIFF files for the reader's tests and the fuzz corpus: written by
// libtiff itself, or laid out by hand where libtiff would refuse to write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tiff_fixtures {

enum class Alpha { None, Straight, Premultiplied };

struct TiffSpec {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint16_t bits = 8;          // 8 or 16
    std::uint16_t colour_samples = 3;  // 3 RGB, 1 grey
    Alpha alpha = Alpha::None;
    std::uint16_t orientation = 1;   // 1 top-left, 4 bottom-left
    std::uint16_t compression = 1;   // 1 none, 5 LZW, 8 Deflate
    std::vector<std::uint16_t> samples;  // stored order, interleaved; empty: all zero
};

// The file libtiff writes for spec.
std::string write_tiff(const TiffSpec& spec);

// A grey 8-bit header declaring width x height with one strip of data_bytes
// zero bytes after it, whatever those tags claim.
std::string declared_grey_tiff(std::uint32_t width, std::uint32_t height, std::uint32_t data_bytes);

}  // namespace tiff_fixtures
