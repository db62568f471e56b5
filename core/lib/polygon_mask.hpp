// Rasterising a closed polygon into a mask with the non-zero winding rule.
#pragma once

#include <cstdint>
#include <span>

#include "core/lib/raster_types.hpp"

namespace core {

// Writes 1 into `mask` (width × height, top row first, zero on entry) for
// every pixel whose centre lies inside the polygon. Mask row r is document
// row y0 + r; the sample line of a row runs through the pixel centres.
void rasterize_polygon(std::span<const Point> points, std::int32_t x0, std::int32_t y0, std::int32_t width,
                       std::int32_t height, std::span<std::uint8_t> mask);

}  // namespace core
