// PNG row filtering (RFC 2083, filter method 0) for 8-bit RGBA, choosing
// each row's filter the way libpng does by default: the one whose filtered
// bytes, read as signed values, have the smallest sum of magnitudes, the
// earlier type winning a tie (None, Sub, Up, Average, Paeth).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace codecs {

enum class PngFilter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// Every row of rgba (top row first) as its filter type byte followed by
// the filtered row: height × (1 + width × 4) bytes. Rows are filtered on
// every core.
std::vector<std::uint8_t> filter_rgba_rows(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// One row, filtered with type against the row above (all zeros above the
// first row) into out (width × 4 bytes).
void filter_row(PngFilter type, const std::uint8_t* row, const std::uint8_t* above, std::size_t row_bytes,
                std::uint8_t* out);

}  // namespace codecs
