// automation_take_blob_transfer: moves image bytes that automation holds for
// the page (a path given to open_image) into the file-transfer stash, so the
// page fetches them raw over the "oxa-file" scheme instead of as Base64
// text in a command's answer. Answers {"size": byte count, "transfer": token}.
#pragma once

#include <memory>

#include "automation/bridge.hpp"
#include "commands/command_table.hpp"
#include "files/transfer_stash.hpp"

namespace app {

commands::CommandEntry blob_transfer_command(std::shared_ptr<automation::Bridge> bridge,
                                             std::shared_ptr<files::TransferStash> transfers);

}  // namespace app
