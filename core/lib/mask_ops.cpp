/*
 * Intersects and crops one-byte-per-pixel selection masks and turns them into RGBA textures. Any
 * non-zero byte counts as selected, and an absent mask selects its whole rectangle. The texture
 * writers reverse the row order and store only the alpha of selected pixels, so the other bytes
 * keep what the buffer held on entry.
 */
#include "core/lib/mask_ops.hpp"

#include <algorithm>
#include <cstring>

namespace core {
namespace {

// The mask row of `selection` that holds document row `y`, or null when the
// selection has no mask (everything inside).
const std::uint8_t* mask_row(const PlacedMask& selection, std::int64_t y, std::int64_t x) {
    if (!selection.mask) return nullptr;
    const std::int64_t row = y - selection.rect.y;
    // Already advanced to column x, so callers index from the target's left edge. With a 20 wide
    // rect at x = 10, document column 13 two rows down is byte 2 * 20 + 3 = 43.
    return selection.mask->data() + row * selection.rect.width + (x - selection.rect.x);
}

}  // namespace

bool intersect_mask_rects(const MaskRect& target, const PlacedMask& a, const PlacedMask& b,
                          std::span<std::uint8_t> out) {
    bool any_inside = false;
    const std::int64_t width = target.width;
    for (std::int64_t r = 0; r < target.height; ++r) {
        const std::uint8_t* row_a = mask_row(a, target.y + r, target.x);
        const std::uint8_t* row_b = mask_row(b, target.y + r, target.x);
        std::uint8_t* row_out = out.data() + r * width;
        for (std::int64_t c = 0; c < width; ++c) {
            const bool inside = (!row_a || row_a[c] != 0) && (!row_b || row_b[c] != 0);
            row_out[c] = inside ? 1 : 0;
            any_inside |= inside;
        }
    }
    return any_inside;
}

void copy_mask_rows(ByteView source, std::int32_t src_width, const MaskRect& crop, std::span<std::uint8_t> out) {
    const auto width = static_cast<std::size_t>(crop.width);
    for (std::int64_t r = 0; r < crop.height; ++r) {
        // `r` is 64-bit, which widens the whole offset calculation beyond 32 bits.
        const std::int64_t start = (crop.y + r) * std::int64_t{src_width} + crop.x;
        std::memcpy(out.data() + r * crop.width, source.data() + start, width);
    }
}

void write_mask_texture(std::int32_t tex_width, std::int32_t tex_height, const PlacedMask& selection,
                        std::span<std::uint8_t> out) {
    const MaskRect& rect = selection.rect;
    // Mask columns whose document column lies on the texture.
    const std::int64_t first_column = std::max<std::int64_t>(0, -std::int64_t{rect.x});
    // Exclusive end. With rect.x = -3, rect.width = 10 and tex_width = 5, mask columns 3 to 7
    // remain and land on texture columns 0 to 4; a rectangle wholly to one side leaves an empty
    // range.
    const std::int64_t end_column = std::min<std::int64_t>(rect.width, std::int64_t{tex_width} - rect.x);
    for (std::int64_t r = 0; r < rect.height; ++r) {
        const std::int64_t y = rect.y + r;
        // Must come before texture_row is formed, as a row off the texture would put that pointer
        // outside the buffer.
        if (y < 0 || y >= tex_height) continue;
        const std::uint8_t* row = selection.mask ? selection.mask->data() + r * rect.width : nullptr;
        std::uint8_t* texture_row = out.data() + (tex_height - 1 - y) * std::int64_t{tex_width} * 4;
        for (std::int64_t c = first_column; c < end_column; ++c) {
            if (!row || row[c] != 0) texture_row[(rect.x + c) * 4 + 3] = 255;
        }
    }
}

// Mask and texture share one size here, so no clipping is needed, only the row flip: with height
// 4, mask row 0 goes to texture row 3.
void write_alpha_bytes(std::int32_t width, std::int32_t height, MaskView mask, std::span<std::uint8_t> out) {
    for (std::int64_t r = 0; r < height; ++r) {
        const std::uint8_t* row = mask ? mask->data() + r * width : nullptr;
        std::uint8_t* texture_row = out.data() + (height - 1 - r) * std::int64_t{width} * 4;
        for (std::int64_t c = 0; c < width; ++c) {
            if (!row || row[c] != 0) texture_row[c * 4 + 3] = 255;
        }
    }
}

}  // namespace core
