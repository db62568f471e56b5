// open_donation_url: opens the donation page of the update feed in the
// user's browser, after checking the address.
#pragma once

#include <optional>
#include <string_view>

#include "commands/child_process.hpp"
#include "commands/command_table.hpp"
#include "commands/https_url.hpp"

namespace commands {

// The address when it may be opened: at most 2048 bytes, no control
// characters, spaces or DEL, an https address with a host and without
// user name or password.
std::optional<HttpsUrl> donation_address(std::string_view text);

// The opener gets the serialised parsed address, never the text as given,
// so the browser cannot read it differently from the check. The answer
// comes when the opener has exited; the main thread does not wait for it.
CommandEntry open_donation_url_command(ChildLauncher launch);

}  // namespace commands
