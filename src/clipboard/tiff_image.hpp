// Decoding the TIFF image that the desktop clipboard offers into straight
// RGBA for the page. Platform-neutral: the bytes come from whatever the shell
// read off the clipboard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace clipboard {

// The largest image the page is handed: 64,000,000 pixels (8000 x 8000).
inline constexpr std::uint64_t kMaxClipboardPixels = 64'000'000;

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // straight RGBA, 8 bits a channel, top row first
};

// The first image of a TIFF file, or nothing when the bytes are not a TIFF
// this reader understands, are cut short, or declare no pixels or more than
// kMaxClipboardPixels. The size is taken from the tags and checked before any
// pixel memory is allocated, so a few bytes declaring a huge image cost
// nothing.
std::optional<RgbaImage> decode_tiff(std::span<const std::uint8_t> bytes);

}  // namespace clipboard
