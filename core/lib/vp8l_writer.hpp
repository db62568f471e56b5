// A small lossless VP8L encoder for images libwebp will not take: libwebp
// stops at 16,383 pixels a side while the format itself allows 16,384.
// It codes literals only, after the subtract-green transform and a predictor
// transform with one mode, with one set of prefix codes built from the
// residuals' histograms.
#pragma once

#include <cstdint>

#include "core/lib/raster_types.hpp"

namespace core {

inline constexpr std::int32_t vp8l_max_side = 16'384;

// The VP8L bitstream (from the 0x2f signature on) of straight RGBA pixels,
// top row first. Sides from 1 to vp8l_max_side.
Bytes write_vp8l_bitstream(ByteView rgba, std::int32_t width, std::int32_t height);

}  // namespace core
