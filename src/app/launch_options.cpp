/*
 * Turns launch arguments into options, or into the first error met, in one pass from left to
 * right. Switches accumulate and a later port replaces an earlier one. The result depends on the
 * parameters alone, so the first launch and a later one can share the grammar.
 */
#include "app/launch_options.hpp"

namespace app {

std::variant<std::uint16_t, LaunchError> parse_port(std::string_view text) {
    // Built from the whole input up front, so the message still shows a sign that is stripped
    // below.
    const LaunchError refused{"Port must be an integer from 1 to 65535: " + std::string(text)};
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return refused;
    // 32 bits are enough: value is at most 65535 before a step, so a step gives at most 655359
    // before it is refused.
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return refused;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Leading zeros may be many, so the value is checked as it grows.
        if (value > 65535) return refused;
    }
    if (value == 0) return refused;
    return static_cast<std::uint16_t>(value);
}

std::variant<LaunchOptions, LaunchError> parse_launch_options(const std::vector<std::string>& arguments,
                                                              std::uint16_t port) {
    constexpr std::string_view kHttpWithPort = "--mcp-http=";
    LaunchOptions options;
    options.port = port;
    bool only_files = false;
    for (const std::string& argument : arguments) {
        // Tested first, so that after "--" even "--mcp" or a second "--" is a file name.
        if (only_files) {
            options.files.push_back(argument);
        } else if (argument == "--") {
            only_files = true;
        } else if (argument == "--mcp") {
            options.mcp_stdio = true;
        } else if (argument == "--agent" || argument == "--mcp-http") {
            options.agent = true;
        } else if (argument == "--new-window") {
            options.new_window = true;
        } else if (argument.starts_with(kHttpWithPort)) {
            // "--mcp-http=" with nothing after it passes an empty text, which parse_port refuses.
            const auto parsed = parse_port(std::string_view(argument).substr(kHttpWithPort.size()));
            if (const auto* error = std::get_if<LaunchError>(&parsed)) return *error;
            options.agent = true;
            options.port = std::get<std::uint16_t>(parsed);
        } else if (argument.starts_with('-')) {
            // The known options were matched above; a lone "-" ends here too.
            return LaunchError{"Unknown option: " + argument + ". Use --help."};
        } else {
            options.files.push_back(argument);
        }
    }
    return options;
}

}  // namespace app
