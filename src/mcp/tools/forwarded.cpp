/*
 * Hands the call to the page unchanged and wraps its answer, or passes on its failure text.
 */
#include "mcp/tools/tool.hpp"

namespace mcp {

ToolOutcome forwarded_tool(Host& host, const std::string& name, const nlohmann::json& arguments) {
    auto answer = host.call_page(name, arguments);
    if (!answer) return Failure{answer.error()};
    return tool_result(answer.value().value, answer.value().extras);
}

}  // namespace mcp
