// polygon_mask, intersect_masks, crop_mask, mask_texture, alpha_bytes
#include "core/lib/mask_ops.hpp"
#include "core/lib/output_buffer.hpp"
#include "core/lib/polygon_mask.hpp"
#include "core/native/buffer_readers.hpp"
#include "core/native/operation.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

using namespace wire;

// Takes four consecutive arguments from first on: x, y, width, height. Offsets may be negative,
// sides are at least 1.
Checked<MaskRect> rect_args(Args args, std::size_t first) {
    CORE_TRY(x, offset_arg(args, first));
    CORE_TRY(y, offset_arg(args, first + 1));
    CORE_TRY(width, dimension_arg(args, first + 2));
    CORE_TRY(height, dimension_arg(args, first + 3));
    return MaskRect{x, y, width, height};
}

// Right and bottom edges are exclusive and may touch. With outer x 0 and width 10, an inner x of 4
// fits with width 6 (10 <= 10) but not with width 7.
bool contains(const MaskRect& outer, const MaskRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           std::int64_t{inner.x} + inner.width <= std::int64_t{outer.x} + outer.width &&
           std::int64_t{inner.y} + inner.height <= std::int64_t{outer.y} + outer.height;
}

Checked<Bytes> polygon_mask(const OperationCall& call) {
    CORE_TRY(rect, rect_args(call.args, 0));
    CORE_TRY(points, point_arg(call.buffers));
    CORE_TRY(length, output_len(rect.width, rect.height, 1));
    Bytes out = zeroed_output(length);
    rasterize_polygon(points, rect.x, rect.y, rect.width, rect.height, out);
    return out;
}

// Arguments 0 to 3 are the target, 4 to 7 and 8 to 11 the rectangles of the two masks. The target
// must lie inside both before the masks are even looked at.
Checked<Bytes> intersect_masks(const OperationCall& call) {
    CORE_TRY(target, rect_args(call.args, 0));
    CORE_TRY(rect_a, rect_args(call.args, 4));
    CORE_TRY(rect_b, rect_args(call.args, 8));
    if (!contains(rect_a, target) || !contains(rect_b, target)) {
        return Refusal{std::string(texts::intersection_outside)};
    }
    CORE_TRY(mask_a, mask_arg(call.buffers, 0, rect_a.width, rect_a.height));
    CORE_TRY(mask_b, mask_arg(call.buffers, 1, rect_b.width, rect_b.height));
    CORE_TRY(length, output_len(target.width, target.height, 1));
    Bytes out = zeroed_output(length);
    // A false result is sent as zero bytes. The caller can tell it from a mask, since a target has
    // sides of at least 1 and so a mask is never empty.
    if (!intersect_mask_rects(target, {rect_a, mask_a}, {rect_b, mask_b}, out)) return Bytes{};
    return out;
}

// The source's height is not an argument: the buffer only has to reach the last row needed, and
// may be longer. An empty buffer is refused here instead of meaning no mask.
Checked<Bytes> crop_mask(const OperationCall& call) {
    const Args args = call.args;
    CORE_TRY(src_width, dimension_arg(args, 0));
    CORE_TRY(x, ranged_arg(args, 1, 0, src_width));
    CORE_TRY(y, ranged_arg(args, 2, 0, max_dimension));
    CORE_TRY(width, dimension_arg(args, 3));
    CORE_TRY(height, dimension_arg(args, 4));
    const Buffer source = call.buffers[0];
    // Whole rows down to the crop's bottom: width 10, y 2 and height 3 need 50 bytes. At the
    // limits this is 32,768 × 65,536 = 2^31, one more than a 32-bit int holds.
    const std::int64_t needed = std::int64_t{src_width} * (std::int64_t{y} + height);
    // An x equal to src_width passes its range check but fails here, as the width is at least 1.
    if (std::int64_t{x} + width > src_width || static_cast<std::int64_t>(source.size()) < needed) {
        return Refusal{std::string(texts::crop_outside_source)};
    }
    CORE_TRY(length, output_len(width, height, 1));
    Bytes out = zeroed_output(length);
    copy_mask_rows(source, src_width, {x, y, width, height}, out);
    return out;
}

// The mask's rectangle is placed by free offsets and is not required to lie inside the texture.
// Mask and texture are each held to the pixel limit on their own.
Checked<Bytes> mask_texture(const OperationCall& call) {
    const Args args = call.args;
    CORE_TRY(tex_width, dimension_arg(args, 0));
    CORE_TRY(tex_height, dimension_arg(args, 1));
    CORE_TRY(x, offset_arg(args, 2));
    CORE_TRY(y, offset_arg(args, 3));
    CORE_TRY(mask_width, dimension_arg(args, 4));
    CORE_TRY(mask_height, dimension_arg(args, 5));
    CORE_TRY(mask, mask_arg(call.buffers, 0, mask_width, mask_height));
    CORE_TRY(length, output_len(tex_width, tex_height, 4));
    Bytes out = zeroed_output(length);
    write_mask_texture(tex_width, tex_height, {{x, y, mask_width, mask_height}, mask}, out);
    return out;
}

Checked<Bytes> alpha_bytes(const OperationCall& call) {
    CORE_TRY(width, dimension_arg(call.args, 0));
    CORE_TRY(height, dimension_arg(call.args, 1));
    // One byte per pixel comes in and four go out. An empty buffer passes as an empty view, so the
    // kernel has to handle a missing mask.
    CORE_TRY(mask, mask_arg(call.buffers, 0, width, height));
    CORE_TRY(length, output_len(width, height, 4));
    Bytes out = zeroed_output(length);
    write_alpha_bytes(width, height, mask, out);
    return out;
}

// The argument counts mirror the indexes read above, such as three rectangles of four for
// intersect_masks.
constexpr Operation operations[] = {
    {"polygon_mask", 4, 1, polygon_mask},  {"intersect_masks", 12, 2, intersect_masks},
    {"crop_mask", 5, 1, crop_mask},        {"mask_texture", 6, 1, mask_texture},
    {"alpha_bytes", 2, 1, alpha_bytes},
};

}  // namespace

std::span<const Operation> mask_operations() { return operations; }

}  // namespace core
