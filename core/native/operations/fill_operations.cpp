// bucket_fill, connected_bits
#include "core/lib/bucket_fill.hpp"
#include "core/lib/connected_bits.hpp"
#include "core/lib/output_buffer.hpp"
#include "core/native/buffer_readers.hpp"
#include "core/native/operation.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

using namespace wire;

struct SeededImage {
    std::int32_t width, height, x, y;
};

// Arguments 0 to 3 of both fills: the image's size and a seed inside it.
Checked<SeededImage> seeded_image_args(Args args) {
    // The size is read before the seed because it sets the seed's bounds: a width of 100 allows x
    // from 0 to 99.
    CORE_TRY(width, dimension_arg(args, 0));
    CORE_TRY(height, dimension_arg(args, 1));
    CORE_TRY(x, ranged_arg(args, 2, 0, width - 1));
    CORE_TRY(y, ranged_arg(args, 3, 0, height - 1));
    return SeededImage{width, height, x, y};
}

// Reads the arguments in index order: 0 to 3 size and seed, 4 to 7 colour, 8 tolerance, 9 the
// global flag and 10 to 14 the mask. Buffer 0 holds the pixels and buffer 1 the mask. The result
// is a filled copy, as the request's own bytes are read-only.
Checked<Bytes> bucket_fill(const OperationCall& call) {
    const Args args = call.args;
    CORE_TRY(image, seeded_image_args(args));
    const auto [width, height, x, y] = image;
    CORE_TRY(colour, colour_args(args));
    CORE_TRY(tolerance, tolerance_arg(args, 8));
    CORE_TRY(global, ranged_arg(args, 9, 0, 1));
    CORE_TRY(has_mask, ranged_arg(args, 10, 0, 1));
    CORE_TRY(mask_x, offset_arg(args, 11));
    CORE_TRY(mask_y, offset_arg(args, 12));
    // The flag doubles as the lower bound: with has_mask 1 the sides must be at least 1, with 0
    // they may be 0.
    CORE_TRY(mask_width, ranged_arg(args, 13, has_mask, max_dimension));
    CORE_TRY(mask_height, ranged_arg(args, 14, has_mask, max_dimension));
    // Checked even when has_mask is 0, so a mask buffer that is not empty must still match its
    // stated size.
    CORE_TRY(mask, mask_arg(call.buffers, 1, mask_width, mask_height));
    CORE_TRY(length, output_len(width, height, 4));
    const Buffer pixels = call.buffers[0];
    if (pixels.size() != length) return Refusal{std::string(texts::pixel_length_mismatch)};

    FillSpec spec;
    spec.width = width;
    spec.height = height;
    spec.x = x;
    spec.y = y;
    spec.colour = colour;
    spec.tolerance = tolerance;
    spec.global = global == 1;
    spec.has_mask = has_mask == 1;
    spec.mask_x = mask_x;
    spec.mask_y = mask_y;
    spec.mask_width = mask_width;
    spec.mask_height = mask_height;
    // A mask sent with has_mask 0 is dropped here, so the spec's flag and view agree.
    spec.mask = spec.has_mask ? mask : MaskView{};

    Bytes out = copied_output(pixels);
    fill_region(out, spec);
    return out;
}

// The region of a bit mask (the pixels a fill accepts, tested on the GPU)
// that is 4-connected to the seed, as a bit mask of the same layout.
Checked<Bytes> connected_bits_operation(const OperationCall& call) {
    CORE_TRY(image, seeded_image_args(call.args));
    const auto [width, height, x, y] = image;
    // The 64-megapixel limit, as for every other image.
    if (auto limit = output_len(width, height, 1); !limit) return std::move(limit).refusal();
    // Rows are sized one at a time by bit_row_bytes and then multiplied by the height. Input and
    // output share this layout, so one length serves both.
    const std::size_t length = bit_row_bytes(width) * static_cast<std::size_t>(height);
    const Buffer mask = call.buffers[0];
    if (mask.size() != length) return Refusal{std::string(texts::mask_length_mismatch)};
    Bytes out = zeroed_output(length);
    connected_bits(mask, out, width, height, x, y);
    return out;
}

// These counts must follow the highest index each body reads: bucket_fill reads argument 14 and
// buffer 1, hence 15 and 2.
constexpr Operation operations[] = {
    {"bucket_fill", 15, 2, bucket_fill},
    {"connected_bits", 4, 1, connected_bits_operation},
};

}  // namespace

std::span<const Operation> fill_operations() { return operations; }

}  // namespace core
