// What a write accepts as the bytes of an image: strict Base64, each
// format's signature and the project file's fixed header.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "files/refusal.hpp"

namespace files {

inline constexpr const char* TOO_LARGE_TO_WRITE_TEXT = "The exported image is too large.";
inline constexpr const char* WRONG_SIGNATURE_TEXT = "The encoded image does not match its format.";
inline constexpr const char* INCOMPLETE_PROJECT_TEXT = "The Oxa Paint project is incomplete.";

// Nothing when bytes start as format requires: the PNG, JPEG or WebP
// signature, or the project magic followed by a consistent header length.
std::optional<Refusal> check_image_bytes(std::string_view format, std::span<const std::uint8_t> bytes);

// The bytes of text, refused when format is not writable, the text is
// longer than MAX_ENCODED_IMAGE_CHARS (before any decoding), it is not
// canonical Base64, or the bytes fail check_image_bytes.
Checked<std::vector<std::uint8_t>> decode_checked_image(std::string_view format, std::string_view text);

}  // namespace files
