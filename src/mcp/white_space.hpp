// Unicode's White_Space set, for skipping blank input lines.
#pragma once

#include <string_view>

namespace mcp {

// True when every code point of valid UTF-8 text is in Unicode's White_Space
// set (the empty text included).
bool is_all_white_space(std::string_view text);

}  // namespace mcp
