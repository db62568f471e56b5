// UTF-8 checking for texts that leave the core.
#pragma once

#include <string>
#include <string_view>

namespace core::wire {

// The text with every byte that does not belong to a well-formed UTF-8
// sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace core::wire
