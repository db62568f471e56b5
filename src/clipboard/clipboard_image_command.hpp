// The page's command read_system_clipboard_image: the clipboard's TIFF image
// as straight RGBA, or null. It never fails: every problem answers null.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "commands/command_table.hpp"

namespace clipboard {

// Asks the clipboard for its data of a MIME type; done runs once, later or
// at once, with the bytes or nothing (shell::request_clipboard_data).
using ClipboardDataReader =
    std::function<void(const std::string& mime_type, std::function<void(std::optional<std::string>)> done)>;

// The JSON text {"width", "height", "rgba": Base64 of the straight RGBA},
// keys in that order, or "null".
std::string clipboard_image_reply(std::span<const std::uint8_t> tiff_bytes);

commands::CommandEntry read_system_clipboard_image_command(ClipboardDataReader read);

}  // namespace clipboard
