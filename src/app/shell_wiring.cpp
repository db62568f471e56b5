/*
 * Builds the one configuration object the window shell runs on. Plain values are copied from the
 * compiled-in record, while command dispatch, the menu and later launches become closures that own
 * what they use, because the shell calls them after this function has returned. Isolation acts in
 * two places: it makes the windows incognito and leaves the single-instance fields unset.
 */
#include "app/shell_wiring.hpp"

#include "app/app_menu.hpp"
#include "app/second_launch.hpp"
#include "files/file_transfer_scheme.hpp"
#include "native_core/core_endpoint.hpp"

namespace app {
namespace {

// The schemes the page reaches besides its own: the pixel core and the file
// bytes, which serve only the page's origin.
std::vector<shell::SchemeRegistration> program_schemes(const SharedStates& states) {
    const std::string origin = shell::page_origin(kPageScheme);
    std::vector<shell::SchemeRegistration> schemes{native_core::core_scheme(origin)};
    // Without a stash there are no bytes to serve, so the pixel core's scheme stands alone.
    if (states.transfers) schemes.push_back(files::file_transfer_scheme(states.transfers, origin));
    return schemes;
}

}  // namespace

shell::ShellConfig assemble_shell_config(const AppConfig& config, const LaunchOptions& options,
                                         std::vector<std::string> launch_arguments, const SharedStates& states,
                                         AutomationWiring automation) {
    shell::ShellConfig shell_config;
    shell_config.identifier = config.identifier;
    shell_config.product_name = config.product_name;
    shell_config.page_scheme = std::string(kPageScheme);
    // Taken by value, since the record is const and incognito may be changed for this launch; a
    // launch that is not isolated keeps the entry's own setting.
    for (WindowEntry window : config.windows) {
        if (options.isolated()) window.incognito = true;
        shell_config.windows.push_back(to_window_spec(window));
    }
    shell_config.window_icon = config.window_icon;
    shell_config.assets = config.embedded_files;
    shell_config.schemes = program_schemes(states);
    // Captures the table's shared pointer, not states, which is only a reference to the caller's
    // object.
    shell_config.commands = [table = states.commands](shell::CommandCall& call, shell::Reply& reply) {
        return table->dispatch(call, reply);
    };
    // The capture copies the whole record, for the same reason.
    shell_config.build_menu = [config] { return build_menu(config); };
    shell_config.setup = std::move(automation.setup);
    if (!options.isolated()) {
        // enable_http may be empty; handle_second_launch tests it before calling.
        SecondLaunchServices services{states.open_requests, std::move(automation.enable_http), report_to_stderr};
        shell_config.on_second_launch = [services = std::move(services)](
                                            std::shared_ptr<shell::Application> application,
                                            shell::SecondLaunch launch) {
            // The closure's own shared pointer keeps the application alive throughout this call.
            handle_second_launch(*application, launch, services);
        };
        shell_config.launch_arguments = std::move(launch_arguments);
    }
    return shell_config;
}

}  // namespace app
