/*
 * Starts an opener as a child process and judges it by its exit report, trying a second opener
 * only when the first is not installed.
 */
#include "commands/url_opener.hpp"

#include <cerrno>
#include <memory>

#include "common/os_error.hpp"

namespace commands {
namespace {

std::optional<std::string> failure_text(const std::string& caller, const std::string& program,
                                        const ChildExit& exit) {
    if (exit.spawn_error != 0) return common::os_error_text(exit.spawn_error);
    if (exit.exited && exit.exit_status == 0) return std::nullopt;
    const std::string prefix = caller + " failed: " + program;
    if (exit.exited) return prefix + " exited with status " + std::to_string(exit.exit_status) + ".";
    return prefix + " was ended by signal " + std::to_string(exit.signal) + ".";
}

}  // namespace

void open_in_browser(const ChildLauncher& launch, const std::string& url, const std::string& caller,
                     std::function<void(std::optional<std::string> error)> done) {
    // Both callbacks below need done, so they share one copy; exactly one of the branches calls
    // it.
    auto finish = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(done));
    launch({"xdg-open", url}, [launch, url, caller, finish](ChildExit exit) {
        // Only ENOENT leads to gio: an xdg-open that ran and exited with status 3 is reported as a
        // failure, not tried again.
        if (exit.spawn_error != ENOENT) {
            (*finish)(failure_text(caller, "xdg-open", exit));
            return;
        }
        launch({"gio", "open", "--", url},
               [caller, finish](ChildExit gio_exit) { (*finish)(failure_text(caller, "gio", gio_exit)); });
    });
}

}  // namespace commands
