/*
 * Opens an image from a file or from base64 text through one page command. A file is read here and
 * its bytes are left with the host, so the page gets a blob_id instead of the path; base64
 * arguments are forwarded as they came.
 */
#include "common/file_read.hpp"
#include "files/image_format.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

ToolOutcome open_image_tool(Host& host, const nlohmann::json& arguments) {
    nlohmann::json forwarded = arguments;
    std::optional<std::uint64_t> blob;
    // path is taken first when both are given; base64 then stays among the forwarded arguments.
    if (arguments.contains("path")) {
        auto path = require_absolute_path(arguments);
        if (!path) return Failure{path.error()};
        auto read = common::read_regular_file(path.value(), files::MAX_IMAGE_FILE_BYTES);
        if (read.too_large) return Failure{"Cannot read " + path.value() + ": The image is too large."};
        if (!read.ok()) return Failure{"Cannot read " + path.value() + ": " + read.error};
        forwarded.erase("path");
        blob = host.store_blob(std::move(read.bytes));
        forwarded["blob_id"] = *blob;
        // A name from the caller wins over the file's own.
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
    // Looked at only after the discard, so that a failed call releases the bytes too.
    if (!answer) return Failure{answer.error()};
    return tool_result(answer.value().value, answer.value().extras);
}

}  // namespace mcp
