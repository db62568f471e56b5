/*
 * Answers the update commands without fetching anything: one replies with a fixed text, the other
 * rejects, and the version check decides only which error it gives.
 */
#include "commands/release_commands.hpp"

#include <algorithm>

#include "commands/command_catalog.hpp"

namespace commands {

bool is_release_version(std::string_view version) {
    int parts = 0;
    for (;;) {
        const auto dot = version.find('.');
        // When no dot is left, find gives npos and substr runs to the end, so the last part gets
        // the same checks; "1.2." fails here on its empty last part.
        const std::string_view part = version.substr(0, dot);
        ++parts;
        if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        if (part.size() > 1 && part[0] == '0') return false;
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return parts == 3;
}

CommandEntry update_platform_command() {
    return catalog_entry("update_platform",
                         [](const shell::CommandCall&, shell::Reply reply) { reply.resolve("unsupported"); });
}

CommandEntry open_update_download_command() {
    return catalog_entry("open_update_download", [](const shell::CommandCall& call, shell::Reply reply) {
        const auto& version = call.args.at("version").get_ref<const std::string&>();
        reply.reject(is_release_version(version) ? "Unsupported platform" : "Invalid release version");
    });
}

}  // namespace commands
