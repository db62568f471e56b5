// The shell's configuration for this launch: the compiled-in record, the
// page's schemes, the command table, the set-up hook and, for an instance
// that is not isolated, the single-instance hand-over.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "app/automation_wiring.hpp"
#include "app/file_open_requests.hpp"
#include "app/image_files.hpp"
#include "files/transfer_stash.hpp"
#include "app/launch_options.hpp"
#include "commands/command_table.hpp"
#include "shell/shell.hpp"

namespace app {

struct SharedStates {
    std::shared_ptr<FileOpenRequests> open_requests;
    std::shared_ptr<ImageFiles> image_files;
    std::shared_ptr<commands::CommandTable> commands;
    std::shared_ptr<files::TransferStash> transfers;  // file bytes for the "oxa-file" scheme
};

// An isolated launch keeps no web data and neither hands its arguments to
// a running instance nor receives later launches.
shell::ShellConfig assemble_shell_config(const AppConfig& config, const LaunchOptions& options,
                                         std::vector<std::string> launch_arguments, const SharedStates& states,
                                         AutomationWiring automation);

}  // namespace app
