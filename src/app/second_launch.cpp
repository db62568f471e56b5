#include "app/second_launch.hpp"

#include <algorithm>

#include "app/launch_options.hpp"

namespace app {
namespace {

constexpr const char* kMainWindow = "main";

bool has_nul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

void handle_second_launch(shell::Application& application, const shell::SecondLaunch& launch,
                          const SecondLaunchServices& services) {
    // Process arguments cannot hold NUL, so such a hand-over is not from a
    // launch of this program; its paths would be cut short further on.
    if (has_nul(launch.working_folder) || std::any_of(launch.arguments.begin(), launch.arguments.end(), has_nul)) {
        services.report("A later launch was ignored: its arguments contain a NUL byte.");
        return;
    }
    const std::vector<std::string> options_part(
        launch.arguments.empty() ? launch.arguments.end() : launch.arguments.begin() + 1, launch.arguments.end());
    // The port is this instance's own; a later launch's port is checked by
    // the grammar but not applied.
    const auto parsed = parse_launch_options(options_part, kDefaultPort);
    if (const auto* error = std::get_if<LaunchError>(&parsed)) {
        services.report("A later launch was ignored: " + error->message);
    } else {
        const auto& options = std::get<LaunchOptions>(parsed);
        services.open_requests->push_open_batch(options.files, launch.working_folder);
        // Also for no files: the page drains the queue either way.
        application.emit("oxa-open-files", nullptr);
        if (options.agent && services.enable_http) services.enable_http(application);
    }
    application.bring_forward(kMainWindow);
}

}  // namespace app
