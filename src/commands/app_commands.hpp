// The program's command table as start-up registers it: the catalogue,
// with the bodies of the shell's own commands. The other areas replace
// their entries with add().
#pragma once

#include <memory>

#include "app/file_open_requests.hpp"
#include "commands/child_process.hpp"
#include "commands/command_table.hpp"

namespace commands {

struct ShellCommandServices {
    std::shared_ptr<app::FileOpenRequests> open_requests;
    ChildLauncher launch_child;  // runs the browser opener
};

std::shared_ptr<CommandTable> build_command_table(TaskRunner run_task, const ShellCommandServices& services);

}  // namespace commands
