/*
 * Has the page export the document and writes the picture to the file the caller names. Path and
 * format are settled before the page is asked, so a bad name costs no export. The reply is decoded
 * before the file is touched, so a broken reply leaves an existing file as it was.
 */
#include "common/atomic_file.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

namespace {

Outcome<std::string> format_from_extension(const std::string& path) {
    const std::string extension = path_extension(path);
    if (extension == "png") return std::string("png");
    if (extension == "jpg" || extension == "jpeg") return std::string("jpeg");
    if (extension == "webp") return std::string("webp");
    return Failure{"Use a .png, .jpg or .webp file name, or give format"};
}

// Uses find because operator[] on a const object must not be given a missing key.
nlohmann::json member_or_null(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nlohmann::json(nullptr) : *found;
}

}  // namespace

ToolOutcome save_image_tool(Host& host, const nlohmann::json& arguments) {
    auto path = require_absolute_path(arguments);
    if (!path) return Failure{path.error()};
    nlohmann::json forwarded = arguments;
    forwarded.erase("path");
    // A given format is forwarded as it is, and the file name's extension is then not looked at.
    if (!forwarded.contains("format")) {
        auto format = format_from_extension(path.value());
        if (!format) return Failure{format.error()};
        forwarded["format"] = format.value();
    }

    auto answer = host.call_page("export", forwarded);
    if (!answer) return Failure{answer.error()};
    const auto& value = answer.value().value;
    auto image = decode_export_reply(value);
    if (!image) return Failure{image.error()};
    // An agent names any path it likes: a link there is written through to
    // its file, as a plain write would.
    std::string target = path.value();
    // A fault in following the links skips the write. The message and the result name the path as
    // the caller gave it, not the link's target.
    auto error = common::follow_final_links(target);
    if (!error) error = common::write_file_atomically(target, image.value().bytes);
    if (error) return Failure{"Cannot write " + path.value() + ": " + *error};
    const nlohmann::json saved = {
        {"bytes", image.value().bytes.size()},
        {"height", member_or_null(value, "height")},
        {"mime_type", image.value().mime_type},
        {"saved", path.value()},
        {"width", member_or_null(value, "width")},
    };
    return tool_result(saved, answer.value().extras);
}

}  // namespace mcp
