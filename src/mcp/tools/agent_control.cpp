/*
 * Checks the argument and then the start-up state before it asks the host to switch the HTTP
 * endpoint, and reports the requested state.
 */
#include "mcp/tools/tool.hpp"

namespace mcp {

ToolOutcome agent_control_tool(Host& host, const nlohmann::json& arguments) {
    const auto enabled = arguments.find("enabled");
    // Nothing is converted: 1 and "true" are refused.
    if (enabled == arguments.end() || !enabled->is_boolean()) return Failure{"enabled must be boolean"};
    if (!host.app_started()) return Failure{"App is still starting"};
    const bool flag = enabled->get<bool>();
    if (auto switched = host.set_http_enabled(flag); !switched) return Failure{switched.error()};
    return tool_result({{"http_enabled", flag}}, nlohmann::json::object());
}

}  // namespace mcp
