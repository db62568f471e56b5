// Apart from command_entries so that code using only the entries (tests)
// does not need the command table itself.
#include "automation/commands.hpp"

namespace automation {

void add_commands(commands::CommandTable& table, std::shared_ptr<Bridge> bridge) {
    for (auto& entry : command_entries(bridge)) table.add(std::move(entry));
}

}  // namespace automation
