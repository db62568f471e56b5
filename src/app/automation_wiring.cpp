#include "app/automation_wiring.hpp"

#include "app/diagnostics.hpp"
#include "automation/bridge.hpp"
#include "automation/commands.hpp"
#include "automation/setup.hpp"

namespace app {

AutomationWiring wire_automation(commands::CommandTable& table, const LaunchOptions& options, int protocol_fd) {
    auto bridge = std::make_shared<automation::Bridge>(options.port, options.mcp_stdio);
    automation::add_commands(table, bridge);
    AutomationWiring wiring;
    wiring.setup = [bridge, protocol_fd, mcp_stdio = options.mcp_stdio,
                    agent = options.agent](std::shared_ptr<shell::Application> application) {
        automation::setup(bridge, std::move(application),
                          {.mcp_stdio = mcp_stdio, .agent = agent, .protocol_fd = protocol_fd});
    };
    wiring.enable_http = [bridge](shell::Application&) {
        if (auto started = bridge->set_http_enabled(true); !started) report_to_stderr(started.error());
    };
    return wiring;
}

}  // namespace app
