/*
 * Turns the page's export answer into image bytes and a MIME type, refusing an answer without
 * base64 text.
 */
#include "common/base64.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

Outcome<ExportedImage> decode_export_reply(const nlohmann::json& value) {
    if (!value.is_object()) return Failure{"Export returned no image"};
    const auto base64 = value.find("base64");
    if (base64 == value.end() || !base64->is_string()) return Failure{"Export returned no image"};
    // A missing or non-text type falls back to PNG instead of failing the export.
    const auto mime = value.find("mime_type");
    std::string mime_type = mime != value.end() && mime->is_string() ? mime->get<std::string>() : "image/png";
    std::vector<std::uint8_t> bytes;
    // A value from decode_base64 is the fault's text; none means success.
    if (auto fault = common::decode_base64(base64->get_ref<const std::string&>(), bytes)) return Failure{std::move(*fault)};
    return ExportedImage{std::move(bytes), std::move(mime_type)};
}

}  // namespace mcp
