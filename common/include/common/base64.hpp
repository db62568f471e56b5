// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// The number of characters encode_base64 gives for size bytes.
constexpr std::size_t base64_length(std::size_t size) { return (size + 2) / 3 * 4; }

// Canonical form: padded, no line breaks.
std::string encode_base64(std::span<const std::uint8_t> bytes);

// Writes base64_length(bytes.size()) characters to out.
void encode_base64_into(std::span<const std::uint8_t> bytes, char* out);

// Strict decoding of the canonical form only: refuses characters outside
// the alphabet (white space and line breaks included), a length that is not
// a multiple of four, padding anywhere but at the end, and non-zero bits
// under padding, so each byte string has exactly one accepted text. Returns
// the fault as "Invalid Base64: ..." or nothing; bytes holds the result.
std::optional<std::string> decode_base64(std::string_view text, std::vector<std::uint8_t>& bytes);

}  // namespace common
