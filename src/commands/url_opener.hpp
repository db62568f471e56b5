// Opening a web address in the user's browser with the desktop's opener.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "commands/child_process.hpp"

namespace commands {

// Runs "xdg-open URL", or "gio open -- URL" where xdg-open is not installed
// (xdg-open takes no "--"; the address given here always begins with
// "https://"). done receives nothing on success, else the error text: the
// system's when the opener could not start, otherwise a sentence naming
// caller, the opener and its exit status. It may run on another thread.
void open_in_browser(const ChildLauncher& launch, const std::string& url, const std::string& caller,
                     std::function<void(std::optional<std::string> error)> done);

}  // namespace commands
