#include "mcp/file_io.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

ToolOutcome open_image_tool(Host& host, const nlohmann::json& arguments) {
    nlohmann::json forwarded = arguments;
    std::optional<std::uint64_t> blob;
    if (arguments.contains("path")) {
        auto path = require_absolute_path(arguments);
        if (!path) return Failure{path.error()};
        auto bytes = read_regular_file(path.value());
        if (!bytes) return Failure{"Cannot read " + path.value() + ": " + bytes.error()};
        forwarded.erase("path");
        blob = host.store_blob(std::move(bytes).value());
        forwarded["blob_id"] = *blob;
        if (!forwarded.contains("name")) {
            if (auto name = path_file_name(path.value()); !name.empty()) forwarded["name"] = std::move(name);
        }
    } else if (!arguments.contains("base64")) {
        return Failure{"Give path (absolute) or base64"};
    }

    auto answer = host.call_page("open_image", forwarded);
    // Bytes the page did not take (it failed first, or preferred base64)
    // would otherwise stay in memory until the program ends.
    if (blob) host.discard_blob(*blob);
    if (!answer) return Failure{answer.error()};
    return tool_result(answer.value().value, answer.value().extras);
}

}  // namespace mcp
