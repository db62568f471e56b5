// Building core packets and reading answers in tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/lib/raster_types.hpp"
#include "core/wire/checked.hpp"

namespace test_support {

// 4-byte little-endian length, the header text, then the buffers.
core::Bytes raw_packet(std::string_view header, const std::vector<core::Bytes>& buffers = {});

// A header {"op", "args", "lengths"} with the buffers' lengths. Arguments
// are written as JSON number literals (shortest round-trip form).
core::Bytes packet(std::string_view op, const std::vector<double>& args, const std::vector<core::Bytes>& buffers = {});

// Buffers of little-endian doubles x0, y0, x1, y1, ...
core::Bytes point_bytes(const std::vector<core::Point>& points);
std::vector<core::Point> points_from_bytes(core::ByteView bytes);

// The answer's refusal text, or "" for success.
std::string refusal(const core::Checked<core::Bytes>& answer);

// A w × h RGBA image from rows written top row first as strings of
// single-letter pixel names resolved through a palette.
struct PaletteEntry {
    char name;
    std::uint8_t r, g, b, a;
};
core::Bytes image_from_rows(const std::vector<std::string>& rows_top_first, std::initializer_list<PaletteEntry> palette,
                            bool bottom_row_first);

}  // namespace test_support
