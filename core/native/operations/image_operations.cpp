// paper_size, paper_texture, blank_rgba, encode_webp
#include "core/lib/blank_rgba.hpp"
#include "core/lib/paper_texture.hpp"
#include "core/lib/webp_encode.hpp"
#include "core/native/buffer_readers.hpp"
#include "core/native/operation.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

Checked<Bytes> paper_size(const OperationCall&) {
    // 256.0 as a little-endian double.
    static_assert(paper_side == 256);
    // 256.0 is 2^8, so its exponent field is 1023 + 8 = 0x407 and the top bytes are 0x40 0x70,
    // stored last. The assertion above stops the build if paper_side changes without these bytes.
    return Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x40};
}

Checked<Bytes> paper_texture(const OperationCall&) {
    Bytes out(paper_texture_bytes, 0);
    generate_paper_texture(out);
    return out;
}

// The buffer must be exactly width × height × 4 bytes before it is classified; the result is a
// single byte holding the class.
Checked<Bytes> blank_rgba(const OperationCall& call) {
    CORE_TRY(width, wire::dimension_arg(call.args, 0));
    CORE_TRY(height, wire::dimension_arg(call.args, 1));
    CORE_TRY(length, output_len(width, height, 4));
    if (call.buffers[0].size() != length) return Refusal{std::string(texts::pixel_length_mismatch)};
    return Bytes{static_cast<std::uint8_t>(classify_blank(call.buffers[0]))};
}

Checked<Bytes> encode_webp(const OperationCall& call) {
    CORE_TRY(width, wire::dimension_arg(call.args, 0));
    CORE_TRY(height, wire::dimension_arg(call.args, 1));
    // dimension_arg accepts sides up to 32,768, so the narrower WebP limits and the buffer length
    // are left to encode_webp_image, which refuses them itself. The effort level is the default.
    return encode_webp_image(call.buffers[0], width, height);
}

constexpr Operation operations[] = {
    {"paper_size", 0, 0, paper_size},
    {"paper_texture", 0, 0, paper_texture},
    {"blank_rgba", 2, 1, blank_rgba},
    {"encode_webp", 2, 1, encode_webp},
};

}  // namespace

std::span<const Operation> image_operations() { return operations; }

}  // namespace core
