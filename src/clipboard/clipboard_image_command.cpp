#include "clipboard/clipboard_image_command.hpp"

#include <memory>

#include "clipboard/tiff_image.hpp"
#include "commands/command_catalog.hpp"
#include "common/base64.hpp"

namespace clipboard {

std::string clipboard_image_reply(std::span<const std::uint8_t> tiff_bytes) {
    auto image = decode_tiff(tiff_bytes);
    if (!image || image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4) return "null";
    // Written by hand: a JSON object would sort its keys, and the Base64 text
    // (up to 341 MB) is appended once instead of copied into a tree first.
    const std::string rgba = common::encode_base64(image->rgba);
    image->rgba = {};
    std::string text = "{\"width\":" + std::to_string(image->width) + ",\"height\":" + std::to_string(image->height) +
                       ",\"rgba\":\"";
    text.reserve(text.size() + rgba.size() + 2);
    text += rgba;
    text += "\"}";
    return text;
}

commands::CommandEntry read_system_clipboard_image_command(ClipboardDataReader read) {
    return commands::catalog_entry(
        "read_system_clipboard_image", [read = std::move(read)](const shell::CommandCall&, shell::Reply reply) {
            // The reply waits for the clipboard's owner; the main loop goes on
            // meanwhile and the answer comes from the callback.
            auto pending = std::make_shared<shell::Reply>(std::move(reply));
            read("image/tiff", [pending](std::optional<std::string> bytes) {
                if (!bytes) {
                    pending->resolve(nullptr);
                    return;
                }
                const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
                pending->resolve_json_text(clipboard_image_reply({data, bytes->size()}));
            });
        });
}

}  // namespace clipboard
