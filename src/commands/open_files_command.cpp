/*
 * Each call moves what take_all returns into one JSON array and resolves with it.
 */
#include "commands/open_files_command.hpp"

#include "commands/command_catalog.hpp"

namespace commands {

CommandEntry take_open_files_command(std::shared_ptr<app::FileOpenRequests> requests) {
    return catalog_entry("take_open_files", [requests = std::move(requests)](const shell::CommandCall&,
                                                                            shell::Reply reply) {
        // Starting from array() makes the answer an empty list, not null, when no batch is
        // waiting.
        nlohmann::json batches = nlohmann::json::array();
        for (auto& batch : requests->take_all()) batches.push_back(std::move(batch));
        reply.resolve(batches);
    });
}

}  // namespace commands
