// Random tokens that stand for a right (a transfer, a command channel) and
// their comparison.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// 2 × bytes lower-case hexadecimal characters from the system's entropy
// source; throws std::runtime_error when it gives none.
std::string random_hex_token(std::size_t bytes);

// Whether the texts are equal, in a time that depends on their lengths only,
// so that a caller cannot learn a token by timing guesses.
bool tokens_equal(std::string_view given, std::string_view expected);

}  // namespace common
