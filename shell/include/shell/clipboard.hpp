// Reading the desktop clipboard and offering data on it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// Called with the clipboard's data of the asked type, or nothing when no
// owner offers that type.
using ClipboardDataDone = std::function<void(std::optional<std::string> bytes)>;

// Asks the clipboard's owner for its data of one MIME type (e.g.
// "image/tiff") without waiting: done runs later on the main thread, from
// the event loop, once. Call on the main thread.
void request_clipboard_data(const std::string& mime_type, ClipboardDataDone done);

// Makes this program the clipboard's owner with bytes as its only data, of
// one MIME type (e.g. "image/png"). Every program that asks is served the
// bytes until another owner takes the clipboard; then they are freed. Call
// on the main thread. False when the clipboard could not be taken.
bool offer_clipboard_data(const std::string& mime_type, std::vector<std::uint8_t> bytes);

}  // namespace shell
