// Reading the desktop clipboard.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace shell {

// Called with the clipboard's data of the asked type, or nothing when no
// owner offers that type.
using ClipboardDataDone = std::function<void(std::optional<std::string> bytes)>;

// Asks the clipboard's owner for its data of one MIME type (e.g.
// "image/tiff") without waiting: done runs later on the main thread, from
// the event loop, once. Call on the main thread.
void request_clipboard_data(const std::string& mime_type, ClipboardDataDone done);

}  // namespace shell
