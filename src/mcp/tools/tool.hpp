// The shared interface of the tools served here: a body takes the Host and
// the arguments object and gives the "result" of tools/call, or the text of
// its failure (which becomes a result marked as an error).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/host.hpp"
#include "mcp/outcome.hpp"

namespace mcp {

using ToolOutcome = Outcome<nlohmann::json>;
using ToolBody = ToolOutcome (*)(Host& host, const nlohmann::json& arguments);

// {"content": [{"text": the compact JSON of the value with extras, "type": "text"}]}
nlohmann::json tool_result(const nlohmann::json& value, const nlohmann::json& extras);

// {"content": [{"text": text, "type": "text"}], "isError": true}
nlohmann::json tool_error_result(const std::string& text);

// The one-item text content of a result.
nlohmann::json text_content(std::string text);

// The "path" member: a text beginning with "/".
Outcome<std::string> require_absolute_path(const nlohmann::json& arguments);

// The lower-cased extension of the path's last component ("" when it has none).
std::string path_extension(const std::string& path);

// The last component of a path, or "" for "/", "." or "..".
std::string path_file_name(const std::string& path);

struct ExportedImage {
    std::vector<std::uint8_t> bytes;
    std::string mime_type;
};

// The page export command's value: its "base64" decoded and its MIME type.
Outcome<ExportedImage> decode_export_reply(const nlohmann::json& value);

ToolOutcome guide_tool(Host& host, const nlohmann::json& arguments);
ToolOutcome agent_control_tool(Host& host, const nlohmann::json& arguments);
ToolOutcome open_image_tool(Host& host, const nlohmann::json& arguments);
ToolOutcome save_image_tool(Host& host, const nlohmann::json& arguments);
ToolOutcome view_image_tool(Host& host, const nlohmann::json& arguments);

// Every other catalogue tool: the page command of the same name.
ToolOutcome forwarded_tool(Host& host, const std::string& name, const nlohmann::json& arguments);

// Runs the catalogue tool of that name.
ToolOutcome call_tool(Host& host, const std::string& name, const nlohmann::json& arguments);

}  // namespace mcp
