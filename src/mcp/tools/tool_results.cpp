/*
 * Shapes values and failures as MCP content, with a value and its extras merged into one JSON
 * object that is sent as text.
 */
#include "mcp/json_text.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

nlohmann::json text_content(std::string text) {
    return {{"content", nlohmann::json::array({{{"text", std::move(text)}, {"type", "text"}}})}};
}

nlohmann::json tool_result(const nlohmann::json& value, const nlohmann::json& extras) {
    // A bare 5 becomes {"result":5}; null becomes an empty object.
    nlohmann::json object = value.is_object() ? value
                            : value.is_null() ? nlohmann::json::object()
                                              : nlohmann::json{{"result", value}};
    // An extra replaces a member of the same name.
    for (const auto& [key, extra] : extras.items()) object[key] = extra;
    // Reached by null or {} without extras.
    if (object.empty()) object = {{"ok", true}};
    return text_content(compact(object));
}

nlohmann::json tool_error_result(const std::string& text) {
    auto result = text_content(text);
    result["isError"] = true;
    return result;
}

}  // namespace mcp
