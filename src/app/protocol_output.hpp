// Under "--mcp" standard output carries JSON-RPC only. The window shell,
// the web view and their child processes write to file descriptor 1, so
// the protocol gets a private duplicate of it and descriptor 1 is pointed
// at standard error before any of them starts.
#pragma once

#include <string>
#include <variant>

namespace app {

// The private protocol descriptor (close-on-exec), or the error text.
std::variant<int, std::string> keep_stdout_for_protocol();

}  // namespace app
