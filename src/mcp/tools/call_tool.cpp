#include <array>
#include <string_view>
#include <utility>

#include "mcp/tools/tool.hpp"

namespace mcp {

namespace {

// The tools served natively; every other catalogue tool goes to the page.
constexpr std::array<std::pair<std::string_view, ToolBody>, 5> NATIVE_TOOLS = {{
    {"guide", guide_tool},
    {"agent_control", agent_control_tool},
    {"open_image", open_image_tool},
    {"save_image", save_image_tool},
    {"view_image", view_image_tool},
}};

}  // namespace

ToolOutcome call_tool(Host& host, const std::string& name, const nlohmann::json& arguments) {
    for (const auto& [native_name, body] : NATIVE_TOOLS) {
        if (native_name == name) return body(host, arguments);
    }
    return forwarded_tool(host, name, arguments);
}

}  // namespace mcp
