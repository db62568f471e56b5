// take_open_files: hands the page every queued batch of files, oldest first.
#pragma once

#include <memory>

#include "app/file_open_requests.hpp"
#include "commands/command_table.hpp"

namespace commands {

CommandEntry take_open_files_command(std::shared_ptr<app::FileOpenRequests> requests);

}  // namespace commands
