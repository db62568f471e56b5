#include "mcp/catalog.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace embedded {
extern const char tools_json[];
extern const std::size_t tools_json_size;
extern const char agent_manual[];
extern const std::size_t agent_manual_size;
extern const char server_instructions[];
extern const std::size_t server_instructions_size;
}  // namespace embedded

namespace mcp {

std::string_view tools_json_text() { return {embedded::tools_json, embedded::tools_json_size}; }

std::string_view agent_manual_text() {
    // The file opens with a comment for its maintainers; readers get the
    // manual from its title on (the page strips it the same way).
    std::string_view text{embedded::agent_manual, embedded::agent_manual_size};
    if (text.starts_with("<!--")) {
        const auto end = text.find("-->");
        if (end != std::string_view::npos) {
            text.remove_prefix(end + 3);
            if (text.starts_with("\r\n")) text.remove_prefix(2);
            else if (text.starts_with("\n")) text.remove_prefix(1);
        }
    }
    return text;
}

std::string_view server_instructions() {
    return {embedded::server_instructions, embedded::server_instructions_size};
}

const nlohmann::json& tool_catalog() {
    // Parsed once; the value is never changed afterwards, so every thread may
    // read it.
    static const nlohmann::json catalog = [] {
        const auto text = tools_json_text();
        auto parsed = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (!parsed.is_array()) {
            std::fputs("oxapaint: fatal: valid tool catalog\n", stderr);
            std::abort();
        }
        return parsed;
    }();
    return catalog;
}

bool catalog_has_tool(const nlohmann::json& catalog, std::string_view name) {
    for (const auto& entry : catalog) {
        if (!entry.is_object()) continue;
        const auto found = entry.find("name");
        if (found != entry.end() && found->is_string() && found->get_ref<const std::string&>() == name) return true;
    }
    return false;
}

}  // namespace mcp
