// Where start-up joins the automation side: its commands in the table, the
// set-up hook that gives it the application and starts its transports,
// and the HTTP switch for later launches.
#pragma once

#include <functional>
#include <memory>

#include "app/launch_options.hpp"
#include "automation/bridge.hpp"
#include "commands/command_table.hpp"
#include "shell/shell.hpp"

namespace app {

struct AutomationWiring {
    std::function<void(std::shared_ptr<shell::Application>)> setup;  // the shell's set-up hook
    std::function<void(shell::Application&)> enable_http;            // for a later launch's "--agent"
    std::shared_ptr<automation::Bridge> bridge = nullptr;             // for commands that join it to other states
};

// protocol_fd: the private duplicate of standard output under "--mcp",
// otherwise -1.
AutomationWiring wire_automation(commands::CommandTable& table, const LaunchOptions& options, int protocol_fd);

}  // namespace app
