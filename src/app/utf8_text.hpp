// UTF-8 checks for text that arrives as raw bytes (process arguments, the
// environment, paths handed over by a later launch).
#pragma once

#include <string>
#include <string_view>

namespace app {

// True when bytes are well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes as text, every ill-formed sequence replaced by U+FFFD (one per
// maximal ill-formed subpart, as most decoders do).
std::string to_lossy_utf8(std::string_view bytes);

}  // namespace app
