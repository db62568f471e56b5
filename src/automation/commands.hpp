// The five native commands the page invokes for automation:
// automation_ready, automation_reply, automation_take_blob, automation_info
// and automation_set_http. All run on the main thread and none waits for the
// page, whose scripts run on that same thread.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/bridge.hpp"
#include "commands/command_table.hpp"

namespace automation {

std::vector<commands::CommandEntry> command_entries(const std::shared_ptr<Bridge>& bridge);

void add_commands(commands::CommandTable& table, std::shared_ptr<Bridge> bridge);

// {exe_path, guide_path, http_error, http_running, http_url, stdio}
nlohmann::json automation_info(const Bridge& bridge);

}  // namespace automation
