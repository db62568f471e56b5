// The page's command that puts a copy on the desktop clipboard:
//   write_system_clipboard_image {transfer, width, height}
// The straight RGBA pixels (top row first) held under transfer are encoded
// as PNG off the main thread, and this program then owns the clipboard,
// offering that PNG as "image/png" until another owner takes it. Answers
// null; rejects with "Could not encode clipboard image" when the pixels do
// not make an image or the encoding fails, and with "Clipboard writing
// unavailable" when the pixels did not arrive or the clipboard could not be
// taken.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "files/transfer_stash.hpp"

namespace clipboard {

inline constexpr const char* WRITING_UNAVAILABLE_TEXT = "Clipboard writing unavailable";
inline constexpr const char* COULD_NOT_ENCODE_TEXT = "Could not encode clipboard image";

struct ClipboardWriteServices {
    std::shared_ptr<files::TransferStash> transfers;
    // The PNG file of straight RGBA (codecs::encode_png); throws on failure.
    std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>, std::uint32_t, std::uint32_t)> encode_png;
    // Owns the clipboard with the bytes as its data of a MIME type; run on the
    // main thread (shell::offer_clipboard_data).
    std::function<bool(const std::string& mime_type, std::vector<std::uint8_t> bytes)> offer;
    // Runs a task on the main thread.
    std::function<void(std::function<void()>)> on_main_thread;
};

commands::CommandEntry write_system_clipboard_image_command(ClipboardWriteServices services);

}  // namespace clipboard
