// A project file written from its parts: the page's lead (magic, header
// length and header text) and the layers' zlib streams, which were made
// and are still held natively, so they never travel up again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/image_files.hpp"
#include "common/atomic_file.hpp"
#include "files/image_io.hpp"
#include "files/refusal.hpp"

namespace files {

inline constexpr const char* PROJECT_TOO_LARGE_TEXT = "The Oxa Paint project is too large.";
inline constexpr const char* NOT_A_PROJECT_PATH_TEXT = "Choose an Oxa Paint project to save the layers to.";

// Checks path as every write does, requires a project path, joins lead and
// streams (at most MAX_IMAGE_FILE_BYTES together), checks the project
// header and replaces the file atomically.
Checked<Written> write_project_parts(std::string_view path, std::span<const std::uint8_t> lead,
                                     const std::vector<std::vector<std::uint8_t>>& streams, const app::ImageFiles& image_files,
                                     const common::TempNameSource& names = common::random_temp_name);

}  // namespace files
