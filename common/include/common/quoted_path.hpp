// A path as a quoted, escaped text for error messages.
#pragma once

#include <string>
#include <string_view>

namespace common {

// The path in double quotes: a backslash before every '"' and '\', the
// usual escapes (\t, \r, \n, \0) and \u{...} for other control characters,
// and \xNN for every byte that is not part of valid UTF-8. Everything else
// (letters of any script, spaces) is kept as it is.
std::string quoted_path(std::string_view path);

}  // namespace common
