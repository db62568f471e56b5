#include "app/automation_wiring.hpp"

#include "app/diagnostics.hpp"

namespace app {
namespace {

constexpr std::string_view kNotInBuild = "The automation server is not available in this build.";

}  // namespace

AutomationWiring wire_automation(commands::CommandTable&, const LaunchOptions& options, int) {
    // The automation commands keep the catalogue's placeholders until the
    // automation side is part of the build.
    AutomationWiring wiring;
    wiring.setup = [wanted = options.agent || options.mcp_stdio](std::shared_ptr<shell::Application>) {
        if (wanted) report_to_stderr(kNotInBuild);
    };
    wiring.enable_http = [](shell::Application&) { report_to_stderr(kNotInBuild); };
    return wiring;
}

}  // namespace app
