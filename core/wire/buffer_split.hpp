// Cutting the buffers of a packet out of the bytes after its header.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/wire/checked.hpp"
#include "core/wire/packet_header.hpp"

namespace core::wire {

using Buffer = std::span<const std::uint8_t>;

// The buffers in order, as views into `data`; they must use it up exactly.
Checked<std::vector<Buffer>> split_buffers(const std::vector<LengthLiteral>& lengths, Buffer data);

}  // namespace core::wire
