// Plain, literal versions of the core's kernels, written step by step from
// their definitions and kept slow on purpose. Tests compare the real
// kernels with them; benchmarks use them as the baseline.
#pragma once

#include <cstdint>
#include <vector>

#include "core/lib/bucket_fill.hpp"
#include "core/lib/raster_types.hpp"

namespace reference {

// Work copy, LIFO stack with duplicates, marking on pop.
core::Bytes bucket_fill(core::ByteView pixels, const core::FillSpec& spec);

// Every edge tested on every row; crossings stable-sorted by x.
core::Bytes polygon_mask(const std::vector<core::Point>& points, std::int32_t x0, std::int32_t y0,
                         std::int32_t width, std::int32_t height);

// 256 × 256 RGBA.
core::Bytes paper_texture();

}  // namespace reference
