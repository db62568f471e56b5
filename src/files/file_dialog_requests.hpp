// The open and save dialogs of the file commands: titles, the one filter
// each shows, and the default name.
#pragma once

#include <string>
#include <string_view>

#include "files/refusal.hpp"
#include "shell/shell.hpp"

namespace files {

shell::OpenDialogRequest open_dialog_request(bool projects, const std::string& window_label);

// Refuses a format that cannot be saved ("exr" included) before any dialog.
// The default name is the last component of suggested_name when that is an
// ordinary name, else empty: a folder in it has no effect.
Checked<shell::SaveDialogRequest> save_dialog_request(std::string_view format, std::string_view suggested_name,
                                                      const std::string& window_label);

}  // namespace files
