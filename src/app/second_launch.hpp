// A later launch handed over to this running instance: its files join the
// open queue, the page is told, and the editor window comes forward.
#pragma once

#include <functional>
#include <memory>

#include "app/diagnostics.hpp"
#include "app/file_open_requests.hpp"
#include "shell/shell.hpp"

namespace app {

struct SecondLaunchServices {
    std::shared_ptr<FileOpenRequests> open_requests;
    // Switches the automation HTTP endpoint on, for "--agent" and
    // "--mcp-http" (on this instance's own port).
    std::function<void(shell::Application&)> enable_http;
    DiagnosticSink report;
};

// Runs on a worker of the single-instance service.
void handle_second_launch(shell::Application& application, const shell::SecondLaunch& launch,
                          const SecondLaunchServices& services);

}  // namespace app
