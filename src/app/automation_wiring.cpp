#include "app/automation_wiring.hpp"

#include <unistd.h>

#include "app/diagnostics.hpp"
#include "automation/bridge.hpp"
#include "automation/commands.hpp"
#include "automation/setup.hpp"

namespace app {

AutomationWiring wire_automation(commands::CommandTable& table, const LaunchOptions& options, int protocol_fd) {
    // Shared by the automation commands, the set-up hook and the hand-over
    // of later launches.
    auto bridge = std::make_shared<automation::Bridge>(options.port, options.mcp_stdio);
    automation::add_commands(table, bridge);

    const automation::SetupOptions setup_options{options.mcp_stdio, options.agent,
                                                 protocol_fd >= 0 ? protocol_fd : STDOUT_FILENO};
    AutomationWiring wiring;
    wiring.bridge = bridge;
    wiring.setup = [bridge, setup_options](std::shared_ptr<shell::Application> application) {
        automation::setup(bridge, std::move(application), setup_options);
    };
    // A later launch switches the endpoint on at this instance's own port.
    wiring.enable_http = [bridge](shell::Application&) {
        if (auto started = bridge->set_http_enabled(true); !started) report_to_stderr(started.error());
    };
    return wiring;
}

}  // namespace app
