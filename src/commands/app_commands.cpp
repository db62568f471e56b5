/*
 * Fills a command table with the whole catalogue and then adds the shell's own entries; the order
 * matters because add() replaces an entry of the same name, so adding the catalogue last would
 * bring its rejecting placeholders back.
 */
#include "commands/app_commands.hpp"

#include "commands/command_catalog.hpp"
#include "commands/donation_command.hpp"
#include "commands/open_files_command.hpp"
#include "commands/release_commands.hpp"

namespace commands {

std::shared_ptr<CommandTable> build_command_table(TaskRunner run_task, const ShellCommandServices& services) {
    auto table = std::make_shared<CommandTable>(std::move(run_task));
    for (CommandEntry& entry : command_catalog()) table->add(std::move(entry));
    table->add(take_open_files_command(services.open_requests));
    table->add(update_platform_command());
    table->add(open_update_download_command());
    table->add(open_donation_url_command(services.launch_child));
    return table;
}

}  // namespace commands
