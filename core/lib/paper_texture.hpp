// The chalk paper grain: a fixed 256 × 256 grey texture.
#pragma once

#include <cstdint>
#include <span>

namespace core {

inline constexpr int paper_side = 256;
inline constexpr std::size_t paper_texture_bytes = paper_side * paper_side * 4;

// Writes the texture, RGBA with R = G = B and alpha 255, row 0 first. The
// result is the same on every call and every platform.
void generate_paper_texture(std::span<std::uint8_t> out);

}  // namespace core
