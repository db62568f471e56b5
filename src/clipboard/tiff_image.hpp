// Decoding the TIFF image that the desktop clipboard offers into straight
// RGBA for the page. Platform-neutral: the bytes come from whatever the shell
// read off the clipboard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "clipboard/rgba_image.hpp"

namespace clipboard {

// The first image of a TIFF file, or nothing when the bytes are not a TIFF
// this reader understands, are cut short, or declare no pixels or more than
// kMaxClipboardPixels. The size is taken from the tags and checked before any
// pixel memory is allocated, so a few bytes declaring a huge image cost
// nothing.
std::optional<RgbaImage> decode_tiff(std::span<const std::uint8_t> bytes);

}  // namespace clipboard
