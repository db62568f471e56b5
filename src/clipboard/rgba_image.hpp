// A decoded clipboard image as the page takes it, and the size limit every
// clipboard reader applies before it allocates pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace clipboard {

// The largest image the page is handed: 64,000,000 pixels (8000 x 8000).
inline constexpr std::uint64_t kMaxClipboardPixels = 64'000'000;

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // straight RGBA, 8 bits a channel, top row first
};

}  // namespace clipboard
