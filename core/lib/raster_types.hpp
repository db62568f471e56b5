// Plain types shared by the raster operations.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace core {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// A selection shape over a rectangle: width × height bytes, top row first,
// 0 outside. No mask means every pixel of the rectangle is inside.
using MaskView = std::optional<ByteView>;

struct Point {
    double x = 0.0;
    double y = 0.0;
};

}  // namespace core
