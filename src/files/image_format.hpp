// File kinds by name, and the path rules every file command shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/refusal.hpp"

namespace files {

// The largest file read natively, and the Base64 length of that many bytes,
// the longest text a write accepts.
inline constexpr std::uint64_t MAX_IMAGE_FILE_BYTES = 314'572'800;
inline constexpr std::uint64_t MAX_ENCODED_IMAGE_CHARS = 419'430'400;

inline constexpr const char* NOT_AN_IMAGE_NAME_TEXT = "Choose an Oxa Paint project or a PNG, JPEG, WebP or EXR image.";
inline constexpr const char* NOT_WRITABLE_FORMAT_TEXT = "Choose an Oxa Paint project or a PNG, JPEG or WebP image.";
inline constexpr const char* NOT_ABSOLUTE_TEXT = "Choose an absolute image path.";
inline constexpr const char* NUL_IN_PATH_TEXT = "Choose a path without NUL characters.";

// The components of a path: split at "/", empty and "." components
// dropped, ".." kept as a component of its own.
std::vector<std::string_view> path_components(std::string_view path);

// The last component when it is an ordinary name (not ".."); nothing for
// "/" or a path ending in "..".
std::optional<std::string_view> file_name_of(std::string_view path);

// "png", "jpg", "webp", "exr" or "oxap", from the file name's extension in
// any ASCII letter case ("jpeg" gives "jpg"); nothing for any other name.
std::optional<std::string> image_format_of(std::string_view path);
Checked<std::string> image_format_from_path(std::string_view path);

bool is_writable_format(std::string_view format);

// Refuses an empty or relative path, and one with a NUL byte, which the
// system calls would cut short.
std::optional<Refusal> check_absolute_path(std::string_view path);

}  // namespace files
