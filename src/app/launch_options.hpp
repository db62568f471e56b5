// One launch's command line: the options after the program name and the
// automation port. The same grammar is applied to a later launch's
// arguments in the running instance.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

inline constexpr std::uint16_t kDefaultPort = 47816;

struct LaunchOptions {
    std::vector<std::string> files;  // command-line order, may be empty
    std::uint16_t port = kDefaultPort;
    bool mcp_stdio = false;   // "--mcp"
    bool agent = false;       // "--agent", "--mcp-http", "--mcp-http=PORT"
    bool new_window = false;  // "--new-window"

    // An isolated instance keeps no web data and takes no part in the
    // single-instance rule.
    bool isolated() const { return mcp_stdio || new_window; }

    bool operator==(const LaunchOptions&) const = default;
};

// A launch error: one line for standard error, exit code 2.
struct LaunchError {
    std::string message;
    bool operator==(const LaunchError&) const = default;
};

// "+8080" and "000080" are ports; "", "0", "-1", " 80", "65536" are not.
std::variant<std::uint16_t, LaunchError> parse_port(std::string_view text);

// arguments: everything after the program name. port: the starting port
// (from the environment, or the default).
std::variant<LaunchOptions, LaunchError> parse_launch_options(const std::vector<std::string>& arguments,
                                                              std::uint16_t port);

}  // namespace app
