/*
 * Forwards page requests to the shell's application handle and derives the installation's paths
 * from the running executable's location.
 */
#include "automation/shell_page.hpp"

#include <system_error>

namespace automation {

std::optional<std::string> ShellPage::evaluate_in_main(std::string script) {
    return app_->evaluate(MAIN_WINDOW, std::move(script));
}

bool ShellPage::main_window_alive() { return app_->window_exists(MAIN_WINDOW); }

std::optional<std::filesystem::path> ShellPage::executable_path() {
    std::error_code error;
    // The error_code overload reports a failed read as no path instead of throwing.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return std::nullopt;
    return path;
}

std::optional<std::filesystem::path> ShellPage::resource_folder() {
    const auto executable = executable_path();
    if (!executable) return std::nullopt;
    // Purely a path computation: /opt/x/bin/oxapaint gives /opt/x/share/oxapaint, whether or not
    // that folder exists.
    return executable->parent_path().parent_path() / "share" / "oxapaint";
}

}  // namespace automation
