// The shell's set-up hook for automation, run once on the main thread after
// the window "main" exists.
#pragma once

#include <memory>

#include "automation/bridge.hpp"
#include "shell/shell.hpp"

namespace automation {

struct SetupOptions {
    bool mcp_stdio = false;  // --mcp: serve MCP over standard input and output
    bool agent = false;      // --agent or --mcp-http: switch the HTTP endpoint on
    int protocol_fd = 1;     // where JSON-RPC replies go under --mcp
};

// Gives the Bridge the application handle, then switches the HTTP endpoint
// on for agent (a failure goes to standard error as "oxapaint: {}" and
// start-up continues), then starts the standard-input thread for mcp_stdio.
void setup(std::shared_ptr<Bridge> bridge, std::shared_ptr<shell::Application> app, SetupOptions options);

}  // namespace automation
