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

// Writes bytes to a new temporary file in the target's folder, flushes it
// to the device, renames it over the target and flushes the folder, so the
// target holds either its old bytes or the new ones, also after a crash or
// power loss. A symbolic link at the target is written through to the file
// it names. An existing file keeps its permission bits (and its owner where
// the system allows); a new one gets 0666 less the umask.
//
// Returns the failure text, or nothing on success:
//   "too many temporary files exist at path <quoted folder>"
//   "<system text> at path <quoted temporary>"     creating or writing
//   "failed to write whole buffer at path <quoted temporary>"
//   "<system text>"                                 the flush
//   "failed to persist temporary file: <system text>"   the rename, or a folder as target
// The temporary file is removed on every failure.
std::optional<std::string> write_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                                 const TempNameSource& names = random_temp_name);

}  // namespace common
