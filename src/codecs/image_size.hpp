// The size rule every encoder here applies to its input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codecs {

inline constexpr const char* BAD_IMAGE_TEXT =
    "The image to encode must be at least 1 × 1 pixel, and its pixel data must be exactly its width × height × 4 bytes.";

// Whether rgba_bytes is exactly width × height × 4 with both sides at least 1.
constexpr bool rgba_fits(std::size_t rgba_bytes, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return false;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    return pixels <= (std::uint64_t{1} << 60) && pixels * 4 == rgba_bytes;
}

}  // namespace codecs
