// Reading and writing JSON-RPC message text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/outcome.hpp"

namespace mcp {

// Deeper nesting is refused before any value is built: copying, dumping and
// destroying a value all recurse once per level.
inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// Exactly one JSON value, white space around it allowed. The failure text is
// the reader's description of the fault.
Outcome<nlohmann::json> parse_message(std::string_view text);

// Compact, keys ascending, invalid UTF-8 replaced (never throws on strings).
std::string compact(const nlohmann::json& value);

}  // namespace mcp
