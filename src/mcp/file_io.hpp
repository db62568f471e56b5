// The file reads and writes of the image tools. Failure texts are the
// system's description of the error followed by " (os error N)".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mcp/outcome.hpp"

namespace mcp {

// The largest image file read for the page: 300 MiB, as for the file commands.
inline constexpr std::uint64_t MAX_IMAGE_FILE_BYTES = 314'572'800;

// Reads a whole regular file of at most max_bytes. Anything else (a folder,
// a FIFO, a device) is refused without reading from it.
Outcome<std::vector<std::uint8_t>> read_regular_file(const std::string& path,
                                                     std::uint64_t max_bytes = MAX_IMAGE_FILE_BYTES);

// Replaces the file at path with bytes through a hidden temporary file in
// the same folder, flushed to the device and renamed into place, so a failed
// write leaves the old file as it was. A symbolic link is written through to
// its target; an existing file keeps its permission bits, a new one gets
// those a plain create would give it.
Outcome<Done> replace_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace mcp
