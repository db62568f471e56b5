/*
 * Asks the page for a PNG of the document and answers with two content items: the picture, and a
 * caption saying which area it shows and at what size. Size and background are defaults the caller
 * can override; the format is not.
 */
#include "mcp/json_text.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

namespace {

// A member as JSON text, "null" when missing.
std::string member_text(const nlohmann::json& object, const char* key) {
    // A missing source comes in as null, so its numbers read "null" in the caption instead of
    // raising an exception.
    if (!object.is_object()) return "null";
    const auto found = object.find(key);
    return found == object.end() ? "null" : compact(*found);
}

}  // namespace

ToolOutcome view_image_tool(Host& host, const nlohmann::json& arguments) {
    nlohmann::json forwarded = arguments;
    forwarded["format"] = "png";
    if (!forwarded.contains("max_size")) forwarded["max_size"] = 1024;
    if (!forwarded.contains("background")) forwarded["background"] = "checker";

    auto answer = host.call_page("export", forwarded);
    if (!answer) return Failure{answer.error()};
    const auto& value = answer.value().value;
    // Decoded only to check the picture; the client gets the text as sent.
    auto image = decode_export_reply(value);
    if (!image) return Failure{image.error()};

    // decode_export_reply has by now proved that value is an object with a base64 text, which this
    // lookup and the one for the picture rely on.
    const nlohmann::json source = value.contains("source") ? value["source"] : nlohmann::json(nullptr);
    // An 800 by 600 area at the origin, exported at half size, reads "x=0 y=0 800×600 at 400×300".
    const std::string caption = "Showing document area x=" + member_text(source, "x") + " y=" + member_text(source, "y") +
                                " " + member_text(source, "width") + "\u00d7" + member_text(source, "height") + " at " +
                                member_text(value, "width") + "\u00d7" + member_text(value, "height");
    nlohmann::json image_item = {{"data", value["base64"]}, {"mimeType", image.value().mime_type}, {"type", "image"}};
    nlohmann::json text_item = {{"text", caption}, {"type", "text"}};
    return nlohmann::json{{"content", nlohmann::json::array({std::move(image_item), std::move(text_item)})}};
}

}  // namespace mcp
