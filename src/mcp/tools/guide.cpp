/*
 * Answers with the manual alone; host and arguments are not used.
 */
#include "mcp/catalog.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

ToolOutcome guide_tool(Host&, const nlohmann::json&) { return text_content(std::string(agent_manual_text())); }

}  // namespace mcp
