// The fourteen commands the page may invoke, with their argument rules and
// where they run. Each area gives the bodies of its own commands; a command
// whose body is not in this build rejects with a sentence saying so.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_table.hpp"

namespace commands {

// Every command of the catalogue, each with the placeholder body.
std::vector<CommandEntry> command_catalog();

// The catalogue's entry for name with body in place of the placeholder.
// name must be in the catalogue.
CommandEntry catalog_entry(std::string_view name, CommandBody body);

std::string not_available_text(std::string_view name);

}  // namespace commands
