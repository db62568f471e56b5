// The fixed texts that describe the automation interface: the tool
// catalogue, the agent manual and the server instructions. Each is one file
// under resources/automation, compiled into the program.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace mcp {

// The stored tools.json, byte for byte (what --list prints).
std::string_view tools_json_text();

// AGENTS.md without the maintainers' comment that opens the file (what
// --guide prints and the guide tool returns).
std::string_view agent_manual_text();

// The "instructions" of the initialize result.
std::string_view server_instructions();

// The parsed catalogue entries in stored order. A stored text that does not
// parse stops the program.
const nlohmann::json& tool_catalog();

// True when some entry is an object whose "name" is exactly this text.
bool catalog_has_tool(const nlohmann::json& catalog, std::string_view name);

}  // namespace mcp
