/*
 * Takes each declared length off the front of the remaining bytes in turn, and stops at the first
 * length that cannot be served or, at the end, when bytes are left over.
 */
#include "core/wire/buffer_split.hpp"

#include <string>

#include "core/wire/refusal_texts.hpp"

namespace core::wire {

Checked<std::vector<Buffer>> split_buffers(const std::vector<LengthLiteral>& lengths, Buffer data) {
    std::vector<Buffer> buffers;
    buffers.reserve(lengths.size());
    for (const LengthLiteral& length : lengths) {
        if (length.kind == LengthLiteral::Kind::invalid) return Refusal{std::string(texts::invalid_buffer_length)};
        // Checked before first(), which must not be asked for more bytes than remain.
        if (length.kind == LengthLiteral::Kind::too_large || length.value > data.size()) {
            return Refusal{std::string(texts::truncated_buffer)};
        }
        buffers.push_back(data.first(length.value));
        data = data.subspan(length.value);
    }
    if (!data.empty()) return Refusal{std::string(texts::unexpected_packet_data)};
    return buffers;
}

}  // namespace core::wire
