// Standard Base64 (RFC 4648 alphabet, "=" padding): strict decoding and encoding.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mcp/outcome.hpp"

namespace mcp {

// Refuses characters outside the alphabet, a length that is not a multiple
// of four, padding anywhere but at the end, and non-zero bits under padding.
Outcome<std::vector<std::uint8_t>> decode_base64(std::string_view text);

// Standard Base64 with "=" padding.
std::string encode_base64(std::span<const std::uint8_t> bytes);

}  // namespace mcp
