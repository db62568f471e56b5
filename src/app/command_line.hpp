// What the command line asks for, decided before anything is built: an
// information text, a launch error, or a launch.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/information_texts.hpp"
#include "app/launch_options.hpp"

namespace app {

struct ShowInformation {
    InformationRequest request;
};

struct Launch {
    LaunchOptions options;
};

// Reads OXAPAINT_MCP_PORT; nothing when it is not set.
using PortVariableReader = std::function<std::optional<std::string>()>;

// arguments: the whole list, program name first. An information option is
// found in any argument (the program name and those after "--" included),
// and then neither the environment nor the other arguments are read.
std::variant<ShowInformation, LaunchError, Launch> read_command_line(const std::vector<std::string>& arguments,
                                                                     const PortVariableReader& read_port_variable);

// The information option among the arguments, by priority: help, version,
// guide, list, then the licence notice.
std::optional<InformationRequest> find_information_request(const std::vector<std::string>& arguments);

}  // namespace app
