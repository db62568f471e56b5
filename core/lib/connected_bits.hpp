// The 4-connected region of a bit mask that holds a seed.
//
// Bit masks are packed 32 pixels to a little-endian 32-bit word: bit k of
// byte j of a row is column 8 × j + k. Each row is padded to whole words,
// so a row takes bit_row_bytes(width) bytes, and rows run bottom row first,
// as pixels read back from the GPU do. Bits past the width are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/lib/raster_types.hpp"

namespace core {

// 4 × ceil(width / 32).
std::size_t bit_row_bytes(std::int32_t width);

// Sets in `region` (zeroed, the same size as `mask`) every bit of the
// 4-connected set of set bits of `mask` that contains the seed; leaves it
// clear when the seed's bit is clear. The seed is in document coordinates,
// top-left origin: its buffer row is height - 1 - y.
void connected_bits(ByteView mask, std::span<std::uint8_t> region, std::int32_t width, std::int32_t height,
                    std::int32_t x, std::int32_t y);

}  // namespace core
