/*
 * Builds the table entries through which the page reaches the Bridge. Each handler holds a
 * shared_ptr to the Bridge, forwards its arguments to one Bridge method or to automation_info, and
 * settles its reply before returning. A failed Outcome becomes a rejection carrying its error
 * text.
 */
#include "automation/commands.hpp"

#include <system_error>

namespace automation {

namespace {

using commands::ArgSpec;
using commands::ArgType;
using commands::CommandEntry;
using commands::Runs;

// Gives JSON null when there is no page, no resource folder or no manual in it. The error_code
// overload of exists keeps a file system error from throwing; it counts as a missing manual.
nlohmann::json guide_path(Page* page) {
    if (!page) return nullptr;
    const auto folder = page->resource_folder();
    if (!folder) return nullptr;
    const auto manual = *folder / "AGENTS.md";
    std::error_code error;
    if (!std::filesystem::exists(manual, error)) return nullptr;
    return manual.string();
}

}  // namespace

// Works before the page is set: exe_path is then an empty string and guide_path is null. http_url
// is filled in even while the endpoint is off, so readers must look at http_running.
nlohmann::json automation_info(const Bridge& bridge) {
    const HttpStatus status = bridge.http_status();
    Page* const page = bridge.page();
    const auto executable = page ? page->executable_path() : std::nullopt;
    // Every element is a pair that starts with a string, which makes nlohmann::json build an
    // object here and not an array.
    return {
        {"exe_path", executable ? executable->string() : std::string()},
        {"guide_path", guide_path(page)},
        {"http_error", status.error ? nlohmann::json(*status.error) : nlohmann::json(nullptr)},
        {"http_running", status.running},
        {"http_url", "http://127.0.0.1:" + std::to_string(status.port) + "/mcp"},
        {"stdio", status.stdio},
    };
}

std::vector<CommandEntry> command_entries(const std::shared_ptr<Bridge>& bridge) {
    std::vector<CommandEntry> entries;
    entries.push_back({"automation_ready", {}, Runs::Synchronous, [bridge](const shell::CommandCall&, shell::Reply reply) {
                           bridge->mark_ready();
                           reply.resolve(nullptr);
                       }});
    // Resolves even when no call is waiting for the id, since deliver_reply ignores unknown ids; a
    // page that answers after the time limit sees no error.
    entries.push_back({"automation_reply",
                       {{"id", ArgType::U64}, {"reply", ArgType::Any}},
                       Runs::Synchronous,
                       [bridge](const shell::CommandCall& call, shell::Reply reply) {
                           bridge->deliver_reply(call.args.at("id").get<std::uint64_t>(), call.args.at("reply"));
                           reply.resolve(nullptr);
                       }});
    // Hands the bytes over as binary and not as JSON. The blob leaves the Bridge with this call,
    // so asking again for the same id is rejected.
    entries.push_back({"automation_take_blob",
                       {{"id", ArgType::U64}},
                       Runs::Synchronous,
                       [bridge](const shell::CommandCall& call, shell::Reply reply) {
                           auto bytes = bridge->take_blob(call.args.at("id").get<std::uint64_t>());
                           if (bytes) {
                               reply.resolve_bytes(std::move(bytes).value());
                           } else {
                               reply.reject(bytes.error());
                           }
                       }});
    entries.push_back({"automation_info", {}, Runs::Synchronous, [bridge](const shell::CommandCall&, shell::Reply reply) {
                           reply.resolve(automation_info(*bridge));
                       }});
    // Runs to completion on the calling thread: switching on returns once the port is bound or
    // refused, switching off once the accept loop has ended. Asking for the state already in force
    // succeeds.
    entries.push_back({"automation_set_http",
                       {{"enabled", ArgType::Bool}},
                       Runs::Synchronous,
                       [bridge](const shell::CommandCall& call, shell::Reply reply) {
                           auto switched = bridge->set_http_enabled(call.args.at("enabled").get<bool>());
                           if (switched) {
                               reply.resolve(nullptr);
                           } else {
                               reply.reject(switched.error());
                           }
                       }});
    return entries;
}

}  // namespace automation
