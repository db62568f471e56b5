// Small UTF-8 checks for the standard-input transport.
#pragma once

#include <string_view>

namespace mcp {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// True when every code point of valid UTF-8 text is in Unicode's White_Space
// set (the empty text included).
bool is_all_white_space(std::string_view text);

}  // namespace mcp
