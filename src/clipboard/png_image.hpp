// Decoding the PNG image that the desktop clipboard offers into straight
// RGBA for the page, exactly as stored: no gamma or colour conversion, so
// a PNG made from straight pixels decodes back to the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "clipboard/rgba_image.hpp"

namespace clipboard {

// Whether the bytes begin with the PNG signature.
bool looks_like_png(std::span<const std::uint8_t> bytes);

// The image of a PNG file of any colour type and bit depth as 8-bit RGBA
// (palettes and transparency colours expanded, grey spread to RGB, 16-bit
// samples scaled to the nearest 8-bit value, opaque alpha added where the
// file has none), or nothing when the bytes are no PNG, are damaged or cut
// short, or declare no pixels or more than kMaxClipboardPixels. The size is
// checked before pixel memory is allocated, and so is whether the stored
// data could inflate to that many pixels at all.
std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);

}  // namespace clipboard
