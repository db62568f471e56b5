/*
 * Holds the argument rules of the page's commands and pairs them with bodies. rules() builds a
 * fresh list without bodies on each call; command_catalog gives each entry a body that rejects,
 * while catalog_entry picks one entry and gives it a real body. Both take their rules from the
 * same list, so an implemented command keeps the argument checks of its placeholder.
 */
#include "commands/command_catalog.hpp"

#include <algorithm>
#include <stdexcept>

namespace commands {
namespace {

CommandEntry rule(std::string name, std::vector<ArgSpec> args, Runs runs = Runs::Synchronous) {
    return CommandEntry{std::move(name), std::move(args), runs, {}};
}

std::vector<CommandEntry> rules() {
    using enum ArgType;
    return {
        rule("take_open_files", {}),
        rule("pick_image_file", {{"projects", Bool}}, Runs::Asynchronous),
        rule("read_image_file", {{"path", String}}, Runs::Asynchronous),
        rule("choose_image_file", {{"suggestedName", String}, {"format", String}}, Runs::Asynchronous),
        rule("write_image_file", {{"path", String}, {"data", String}}, Runs::Asynchronous),
        rule("read_system_clipboard_image", {}),
        rule("update_platform", {}),
        rule("open_update_download", {{"version", String}}),
        rule("open_donation_url", {{"url", String}}),
        rule("automation_ready", {}),
        rule("automation_reply", {{"id", U64}, {"reply", Any}}),
        rule("automation_take_blob", {{"id", U64}}),
        rule("automation_info", {}),
        rule("automation_set_http", {{"enabled", Bool}}),
    };
}

}  // namespace

std::string not_available_text(std::string_view name) {
    return "The command " + std::string(name) + " is not available in this build.";
}

std::vector<CommandEntry> command_catalog() {
    auto entries = rules();
    for (CommandEntry& entry : entries) {
        // The name is copied into the closure, because the entry it comes from is moved into the
        // table later.
        entry.body = [name = entry.name](const shell::CommandCall&, shell::Reply reply) {
            reply.reject(not_available_text(name));
        };
    }
    return entries;
}

CommandEntry catalog_entry(std::string_view name, CommandBody body) {
    auto entries = rules();
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const CommandEntry& e) { return e.name == name; });
    // A misspelt name throws while the entry is being built, before a page can call it.
    if (found == entries.end()) throw std::invalid_argument("no command " + std::string(name) + " in the catalogue");
    found->body = std::move(body);
    // Moving out is harmless here, since the list is this call's own copy.
    return std::move(*found);
}

}  // namespace commands
