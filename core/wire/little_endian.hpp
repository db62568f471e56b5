// Little-endian doubles as the packets carry them (point lists, curves),
// independent of the host's byte order.
#pragma once

#include <bit>
#include <cstdint>

namespace core::wire {

inline double load_f64_le(const std::uint8_t* bytes) {
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
    return std::bit_cast<double>(bits);
}

inline void store_f64_le(std::uint8_t* out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace core::wire
