// The update commands. This edition has no installer download, so the
// page's update check reports that updates are not available here.
#pragma once

#include <string_view>

#include "commands/command_table.hpp"

namespace commands {

// Three dot-separated parts of ASCII digits, none empty, none with a
// leading zero unless it is "0"; any number of digits.
bool is_release_version(std::string_view version);

CommandEntry update_platform_command();       // answers "unsupported"
CommandEntry open_update_download_command();  // always rejects

}  // namespace commands
