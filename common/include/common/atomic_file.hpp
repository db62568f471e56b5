// Replacing a file in one step, so that a failed or interrupted write never
// leaves a partial file under the target's name.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace common {

// Names tried before giving up on finding a free temporary name.
inline constexpr int TEMP_NAME_ATTEMPTS = 65'536;

// The temporary name for attempt number attempt (0, 1, ...): ".tmp" and six
// characters drawn uniformly from A-Z, a-z, 0-9 by a per-thread generator,
// reseeded from the system's entropy source before the fourth attempt.
std::string random_temp_name(int attempt);

using TempNameSource = std::function<std::string(int attempt)>;

// Writes bytes to a new unnamed file in the target's folder (Linux
// O_TMPFILE; a named temporary file of 0600 where the file system refuses
// it), flushes it to the device, gives it a temporary name, renames it over
// the target and flushes the folder. The target then holds either its old
// bytes or the new ones, also after a crash or power loss, and a writer
// killed while it writes leaves nothing behind: an unnamed file vanishes
// with its last descriptor.
//
// The target's own directory entry is what gets replaced: a symbolic link
// there becomes a regular file and the file it pointed to is left alone.
// An existing regular file keeps its permission bits (and its owner where
// the system allows); anything else gives 0666 less the umask.
//
// names gives the temporary name for each attempt; it is asked only when a
// name is needed (creating the named file, linking the unnamed one, or
// naming the file in a write failure).
//
// Returns the failure text, or nothing on success:
//   "too many temporary files exist at path <quoted folder>"
//   "<system text> at path <quoted temporary>"     creating or writing
//   "failed to write whole buffer at path <quoted temporary>"
//   "<system text>"                                 the flush
//   "failed to persist temporary file: <system text>"   linking, the rename, or a folder as target
// The temporary file is removed on every failure.
std::optional<std::string> write_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                                 const TempNameSource& names = random_temp_name);

// Resolves symbolic links at the last component of path, in place, to the
// file a plain open for writing would reach (a dangling link gives the path
// it points at). For writers that mean to write through a link: nothing
// here is safe against a link swapped in meanwhile.
std::optional<std::string> follow_final_links(std::string& path);

}  // namespace common
