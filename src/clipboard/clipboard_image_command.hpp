// The page's commands that answer a clipboard image as straight RGBA:
//   read_system_clipboard_image {}  the clipboard's PNG, or else its TIFF
//   decode_clipboard_image {transfer}  PNG or TIFF file bytes the page holds
//       (a paste event's image), sent over the "oxa-file" scheme
// Both answer {"width", "height", "transfer"}, in that order, the pixels held under the
// transfer token for the page to take over the same scheme, or null when
// there is no usable image. They never fail, and decode off the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "clipboard/rgba_image.hpp"
#include "commands/command_table.hpp"
#include "files/transfer_stash.hpp"

namespace clipboard {

// Asks the clipboard for its data of a MIME type; done runs once, later or
// at once, with the bytes or nothing (shell::request_clipboard_data).
using ClipboardDataReader =
    std::function<void(const std::string& mime_type, std::function<void(std::optional<std::string>)> done)>;

// A PNG (known by its signature) or else a TIFF, decoded.
std::optional<RgbaImage> decode_clipboard_image(std::span<const std::uint8_t> bytes);

// The answer for a decoded image: its pixels go into the stash and the
// reply names their token; null for no image, no pixels, more than
// kMaxClipboardPixels or a byte count other than width × height × 4.
nlohmann::ordered_json clipboard_image_reply(std::optional<RgbaImage> image, files::TransferStash& stash);

struct ClipboardReadServices {
    ClipboardDataReader read;
    commands::TaskRunner run_task;  // where the decoding runs
    std::shared_ptr<files::TransferStash> transfers;
};

commands::CommandEntry read_system_clipboard_image_command(ClipboardReadServices services);

commands::CommandEntry decode_clipboard_image_command(std::shared_ptr<files::TransferStash> transfers);

}  // namespace clipboard
