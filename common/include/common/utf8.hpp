// UTF-8 checks for text that arrives as raw bytes (process arguments, the
// environment, paths, messages from the page, texts leaving the core).
#pragma once

#include <string>
#include <string_view>

namespace common {

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF. NUL is a valid character.
bool is_valid_utf8(std::string_view bytes);

// The bytes as text, every ill-formed sequence replaced by U+FFFD: one per
// maximal ill-formed subpart, as the page's TextDecoder does.
std::string to_lossy_utf8(std::string_view bytes);

}  // namespace common
