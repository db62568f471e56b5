// Flood fill of premultiplied RGBA pixels stored bottom row first.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/lib/raster_types.hpp"

namespace core {

struct FillSpec {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t x = 0;  // the seed in document coordinates, top-left origin
    std::int32_t y = 0;
    std::array<std::uint8_t, 4> colour{};  // straight r, g, b, a
    double tolerance = 0.0;                // per channel, on un-premultiplied values
    bool global = false;                   // every matching pixel instead of the seed's region
    bool has_mask = false;                 // restrict to the mask rectangle (and mask, when present)
    std::int32_t mask_x = 0;
    std::int32_t mask_y = 0;
    std::int32_t mask_width = 0;
    std::int32_t mask_height = 0;
    MaskView mask;
};

// Fills `pixels` (width × height × 4 bytes) in place: every pixel accepted
// by the test and, unless global, 4-connected to the seed through accepted
// pixels, becomes the premultiplied fill colour. A seed outside the
// selection fills nothing.
void fill_region(std::span<std::uint8_t> pixels, const FillSpec& spec);

// The straight value of one premultiplied channel: c × 255 / alpha rounded
// to nearest with ties to even, capped at 255; 0 when alpha is 0.
std::uint8_t unpremultiply_channel(std::uint8_t channel, std::uint8_t alpha);

// The fill colour as written into the pixels: r, g, b times alpha / 255,
// rounded with ties away from zero, capped at 255.
std::array<std::uint8_t, 4> premultiplied_fill(const std::array<std::uint8_t, 4>& straight);

}  // namespace core
