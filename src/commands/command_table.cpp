#include "commands/command_table.hpp"

#include <exception>
#include <optional>

namespace commands {
namespace {

bool has_type(const nlohmann::json& value, ArgType type) {
    switch (type) {
        case ArgType::Bool: return value.is_boolean();
        case ArgType::String: return value.is_string();
        // A float is refused even when its value is whole: ids are never
        // written with a fraction.
        case ArgType::U64: return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
        case ArgType::Any: return true;
    }
    return false;
}

const char* type_description(ArgType type) {
    switch (type) {
        case ArgType::Bool: return "true or false";
        case ArgType::String: return "a text";
        case ArgType::U64: return "an unsigned 64-bit integer";
        case ArgType::Any: return "a JSON value";
    }
    return "a JSON value";
}

// The argument error for this call, or nothing when every argument fits.
std::optional<std::string> argument_error(const CommandEntry& entry, const nlohmann::json& args) {
    for (const ArgSpec& spec : entry.args) {
        const auto found = args.is_object() ? args.find(spec.key) : args.end();
        if (!args.is_object() || found == args.end()) {
            return "The command " + entry.name + " needs the argument " + spec.key + ".";
        }
        if (!has_type(*found, spec.type)) {
            return "The argument " + spec.key + " of the command " + entry.name + " must be " +
                   type_description(spec.type) + ".";
        }
    }
    return std::nullopt;
}

}  // namespace

CommandTable::CommandTable(TaskRunner run_task) : run_task_(std::move(run_task)) {}

void CommandTable::add(CommandEntry entry) {
    std::string name = entry.name;
    entries_.insert_or_assign(std::move(name), std::move(entry));
}

bool CommandTable::dispatch(shell::CommandCall& call, shell::Reply& reply) const {
    const auto found = entries_.find(call.name);
    if (found == entries_.end()) return false;
    const CommandEntry& entry = found->second;
    if (auto error = argument_error(entry, call.args)) {
        reply.reject(std::move(*error));
        return true;
    }
    if (entry.runs == Runs::Asynchronous && run_task_) {
        run_task_([body = entry.body, call = std::move(call), reply = std::make_shared<shell::Reply>(std::move(reply))] {
            try {
                body(call, std::move(*reply));
            } catch (const std::exception&) {
                // The reply went with the body and rejected when it was dropped.
            }
        });
        return true;
    }
    try {
        entry.body(call, std::move(reply));
    } catch (const std::exception&) {
        // As above: nothing may escape into the shell's event loop.
    }
    return true;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& [name, entry] : entries_) names.push_back(name);
    return names;
}

}  // namespace commands
