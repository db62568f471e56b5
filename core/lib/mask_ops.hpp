// Selection mask operations: intersection, cropping and the two textures
// the page uploads to the GPU (bottom row first, alpha 255 inside).
#pragma once

#include <cstdint>
#include <span>

#include "core/lib/raster_types.hpp"

namespace core {

struct MaskRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A rectangle in document pixels with an optional mask over it.
struct PlacedMask {
    MaskRect rect;
    MaskView mask;
};

// Writes 1 where both selections hold the target pixel; the target lies
// inside both rectangles. Answers whether any byte became 1.
bool intersect_mask_rects(const MaskRect& target, const PlacedMask& a, const PlacedMask& b,
                          std::span<std::uint8_t> out);

// Copies rows y .. y + height - 1, columns x .. x + width - 1 of a source
// mask src_width bytes wide, bytes unchanged.
void copy_mask_rows(ByteView source, std::int32_t src_width, const MaskRect& crop, std::span<std::uint8_t> out);

// The selection placed on a tex_width × tex_height RGBA texture (zero on
// entry): alpha 255 for every selected pixel inside the texture.
void write_mask_texture(std::int32_t tex_width, std::int32_t tex_height, const PlacedMask& selection,
                        std::span<std::uint8_t> out);

// The selection's own rectangle as RGBA (zero on entry), alpha 255 inside.
void write_alpha_bytes(std::int32_t width, std::int32_t height, MaskView mask, std::span<std::uint8_t> out);

}  // namespace core
