// The entry of the native pixel core: one request packet in, the result
// bytes or one refusal sentence out.
//
// Packet: u32 little-endian header length L, L bytes of JSON
// {"op", "args", "lengths"}, then the buffers back to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/lib/raster_types.hpp"
#include "core/wire/checked.hpp"

namespace core {

inline constexpr std::size_t max_packet_bytes = std::size_t{512} << 20;
inline constexpr std::size_t max_header_bytes = 65'536;
inline constexpr std::size_t max_args = 32;
inline constexpr std::size_t max_buffers = 4;

// Pure and thread-safe. Refusals are English sentences in UTF-8 without a
// final full stop. Throws only std::bad_alloc.
Checked<Bytes> handle_packet(std::span<const std::uint8_t> body);

}  // namespace core
