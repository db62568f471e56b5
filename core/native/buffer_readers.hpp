// Readers for the buffers of a packet: masks, point lists and output sizes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/lib/raster_types.hpp"
#include "core/wire/buffer_split.hpp"
#include "core/wire/checked.hpp"

namespace core {

// 2^26 pixels: the most any output or mask rectangle may cover.
inline constexpr std::int64_t max_core_pixels = std::int64_t{1} << 26;
inline constexpr std::size_t max_points = 100'000;
inline constexpr double max_coordinate = 1'000'000.0;

// The buffer as an optional width × height mask: the size limit first (also
// for an empty buffer), then empty means no mask.
Checked<MaskView> mask_arg(std::span<const wire::Buffer> buffers, std::size_t index, std::int32_t width,
                           std::int32_t height);

// width × height × bytes_per_pixel, after the size limit on width × height.
Checked<std::size_t> output_len(std::int32_t width, std::int32_t height, std::size_t bytes_per_pixel);

// Buffer 0 as 1 to 100,000 points, copied into aligned doubles; every
// coordinate finite with magnitude at most 1,000,000.
Checked<std::vector<Point>> point_arg(std::span<const wire::Buffer> buffers);

}  // namespace core
