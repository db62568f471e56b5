// The reads and writes of the file commands, with every check before them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/image_files.hpp"
#include "common/atomic_file.hpp"
#include "files/refusal.hpp"

namespace files {

inline constexpr const char* TOO_LARGE_TO_READ_TEXT = "The image is too large.";
inline constexpr const char* NOT_LISTED_TEXT = "Choose the image with Open or Save As before saving to it.";
inline constexpr const char* NOT_UTF8_PATH_TEXT =
    "This image's folder or file name is not valid UTF-8 text, so Oxa Paint cannot save to it. "
    "Save it elsewhere with Save As.";

struct ImageRead {
    std::string path;  // canonical
    std::vector<std::uint8_t> bytes;
};

// Resolves every link, takes the format from the real file's name, reads
// the regular file (at most MAX_IMAGE_FILE_BYTES) and only then adds the
// canonical path to the allow-list.
Checked<ImageRead> read_image_at(std::string_view path, app::ImageFiles& image_files);

struct Written {};

// A path that may be written: validated, in the allow-list, with its format.
struct WriteTarget {
    std::string path;
    std::string format;
};
Checked<WriteTarget> writable_target(std::string_view path, const app::ImageFiles& image_files);

// Writes bytes to a checked target after the format, size and signature
// checks that every write makes.
Checked<Written> write_to_target(const WriteTarget& target, std::span<const std::uint8_t> bytes,
                                 const common::TempNameSource& names = common::random_temp_name);

// Validates path, requires it in the allow-list, decodes and checks data
// for the path's format and replaces the file atomically.
Checked<Written> write_image_file(std::string_view path, std::string_view data, const app::ImageFiles& image_files,
                                  const common::TempNameSource& names = common::random_temp_name);

// The same with the bytes themselves, already decoded.
Checked<Written> write_image_bytes(std::string_view path, std::span<const std::uint8_t> bytes,
                                   const app::ImageFiles& image_files,
                                   const common::TempNameSource& names = common::random_temp_name);

}  // namespace files
