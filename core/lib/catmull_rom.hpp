// Uniform Catmull-Rom sampling through a list of points.
#pragma once

#include <cstdint>
#include <span>

#include "core/lib/raster_types.hpp"

namespace core {

// Number of points sample_catmull_rom writes for `count` points.
std::int64_t catmull_rom_point_count(std::int64_t count, std::int32_t samples);

// Writes P0 and then `samples` points per span, the missing neighbours at
// both ends replaced by the end points, as little-endian doubles x, y (16
// bytes a point) into `out`, which holds catmull_rom_point_count points.
void sample_catmull_rom(std::span<const Point> points, std::int32_t samples, std::span<std::uint8_t> out);

}  // namespace core
