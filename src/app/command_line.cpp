/*
 * Turns the raw arguments into one of three outcomes: a text to show, an error or a launch.
 * read_command_line checks the encoding of all arguments, then looks for an information option,
 * then settles the port and parses the rest. Each step returns early, so the first that applies
 * decides.
 */
#include "app/command_line.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "common/utf8.hpp"

namespace app {
namespace {

bool contains_any(const std::vector<std::string>& arguments, std::initializer_list<std::string_view> options) {
    return std::any_of(arguments.begin(), arguments.end(), [&](const std::string& argument) {
        return std::find(options.begin(), options.end(), argument) != options.end();
    });
}

}  // namespace

std::optional<InformationRequest> find_information_request(const std::vector<std::string>& arguments) {
    // Each test scans the whole list, so priority follows the order of these lines and not that of
    // the arguments: "--version --help" gives Help.
    if (contains_any(arguments, {"-h", "--help"})) return InformationRequest::Help;
    if (contains_any(arguments, {"-V", "--version"})) return InformationRequest::Version;
    if (contains_any(arguments, {"--guide"})) return InformationRequest::Guide;
    if (contains_any(arguments, {"--list"})) return InformationRequest::List;
    if (contains_any(arguments, {"--license"})) return InformationRequest::License;
    return std::nullopt;
}

std::variant<ShowInformation, LaunchError, Launch> read_command_line(const std::vector<std::string>& arguments,
                                                                     const PortVariableReader& read_port_variable) {
    // Every argument is text; bytes that are not UTF-8 cannot be matched
    // against the options or handed on as paths faithfully.
    for (const std::string& argument : arguments) {
        // Runs before the search for information options, so a malformed argument is reported even
        // beside "--help". The message carries the lossy form, since the raw bytes are not valid
        // text.
        if (!common::is_valid_utf8(argument)) {
            return LaunchError{"The argument \"" + common::to_lossy_utf8(argument) + "\" is not valid UTF-8 text."};
        }
    }
    if (const auto request = find_information_request(arguments)) return ShowInformation{*request};

    std::uint16_t port = kDefaultPort;
    // A value that is not text counts as absent.
    if (const auto value = read_port_variable(); value && common::is_valid_utf8(*value)) {
        const auto parsed = parse_port(*value);
        // A value that is text but that parse_port refuses stops the launch; the default port does
        // not step in for it.
        if (const auto* error = std::get_if<LaunchError>(&parsed)) return *error;
        port = std::get<std::uint16_t>(parsed);
    }

    // An empty list has no program name to skip, and begin() + 1 would step past its end. Both
    // iterators are then end(), which gives an empty vector.
    const std::vector<std::string> after_program(arguments.empty() ? arguments.end() : arguments.begin() + 1,
                                                 arguments.end());
    auto parsed = parse_launch_options(after_program, port);
    if (auto* error = std::get_if<LaunchError>(&parsed)) return std::move(*error);
    return Launch{std::move(std::get<LaunchOptions>(parsed))};
}

}  // namespace app
