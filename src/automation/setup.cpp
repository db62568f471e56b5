/*
 * Connects the bridge to the application first, then starts the transports that the options ask
 * for, each independent of the other.
 */
#include "automation/setup.hpp"

#include <unistd.h>

#include <cstdio>
#include <thread>

#include "mcp/stdio_server.hpp"

namespace automation {

void setup(std::shared_ptr<Bridge> bridge, std::shared_ptr<shell::Application> app, SetupOptions options) {
    bridge->set_app_handle(std::move(app));
    if (options.agent) {
        if (auto started = bridge->set_http_enabled(true); !started) {
            std::fprintf(stderr, "oxapaint: %s\n", started.error().c_str());
        }
    }
    // The thread's own shared_ptr keeps the bridge alive after setup returns.
    if (options.mcp_stdio) {
        // A thread that cannot be started ends the program (std::terminate).
        std::thread([bridge, fd = options.protocol_fd] { mcp::run_stdio_server(bridge, STDIN_FILENO, fd); }).detach();
    }
}

}  // namespace automation
