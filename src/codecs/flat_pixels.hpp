// The pixels of flat image output: a render target's raw read-back
// (premultiplied RGBA, bottom row first) as straight RGBA, top row first,
// and straight pixels composed over opaque white.
#pragma once

#include <cstdint>
#include <span>

namespace codecs {

// Channel c of a pixel with alpha a, straight: c × 255 / a to the nearest
// integer, halves to even, at most 255; 0 where a is 0.
std::uint8_t straight_channel(std::uint8_t c, std::uint8_t a) noexcept;

// Turns a raw read-back of width × height pixels into straight pixels, top
// row first, in place, on every core: row r becomes row height − 1 − r,
// each colour channel straight_channel of itself, alpha unchanged; a pixel
// with alpha 0 becomes (0, 0, 0, 0). pixels must hold width × height × 4
// bytes.
void straighten_read_back(std::span<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height);

// Channel s of a straight pixel with alpha a drawn over opaque white the way
// the web view's canvas composes white behind it: s × a / 255 to the nearest
// integer, plus 255 − a.
std::uint8_t over_white_channel(std::uint8_t s, std::uint8_t a) noexcept;

// over_white_channel(s, a) for every pair, at index a × 256 + s, for loops
// that look it up themselves.
const std::uint8_t* over_white_lookup() noexcept;

// Every pixel of straight RGBA over opaque white, in place; alpha becomes 255.
void compose_over_white(std::span<std::uint8_t> straight_rgba);

}  // namespace codecs
