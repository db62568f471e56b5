// Reading a whole regular file without ever blocking on a FIFO or device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace common {

struct FileRead {
    std::vector<std::uint8_t> bytes;
    std::string error;       // the failure text; empty on success
    bool too_large = false;  // more than max_bytes: nothing kept
    bool ok() const noexcept { return error.empty() && !too_large; }
};

// Opens without blocking (O_NONBLOCK, so a FIFO cannot wait for a writer),
// requires a regular file (a folder fails with the system's EISDIR text,
// anything else with NOT_REGULAR_FILE_TEXT), and reads to its end, at most
// one byte past max_bytes. Interrupted reads are retried.
FileRead read_regular_file(const std::string& path, std::uint64_t max_bytes);

inline constexpr const char* NOT_REGULAR_FILE_TEXT = "Choose a regular file, not a device or a pipe.";

}  // namespace common
