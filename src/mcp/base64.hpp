// Strict decoding of standard Base64 (RFC 4648 alphabet, "=" padding).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "mcp/outcome.hpp"

namespace mcp {

// Refuses characters outside the alphabet, a length that is not a multiple
// of four, padding anywhere but at the end, and non-zero bits under padding.
Outcome<std::vector<std::uint8_t>> decode_base64(std::string_view text);

}  // namespace mcp
