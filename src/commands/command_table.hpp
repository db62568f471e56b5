// The native command table: every command the page may invoke, its
// argument rules and where its body runs.
//
// The table checks each argument before any body runs: a missing key or a
// value of another JSON type is rejected with a text naming the key and the
// command. Synchronous bodies run on the main thread while the shell
// delivers the call; asynchronous ones move to the blocking-task pool.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell.hpp"

namespace commands {

enum class ArgType {
    Bool,    // JSON true or false
    String,  // JSON string
    U64,     // JSON integer from 0 to 2^64-1; negative or fractional numbers are refused
    Any,     // any JSON value
};

struct ArgSpec {
    std::string key;
    ArgType type;
};

enum class Runs { Synchronous, Asynchronous };

// A body receives the call with its arguments already checked and owns the
// reply; dropping it unanswered rejects the page's promise.
using CommandBody = std::function<void(const shell::CommandCall& call, shell::Reply reply)>;

struct CommandEntry {
    std::string name;
    std::vector<ArgSpec> args;
    Runs runs = Runs::Synchronous;
    CommandBody body;
};

// Runs a task on the blocking-task pool.
using TaskRunner = std::function<void(std::function<void()>)>;

class CommandTable {
public:
    explicit CommandTable(TaskRunner run_task);

    void add(CommandEntry entry);

    // The shell's entry point: false when the name is not in the table
    // (exact, case-sensitive); otherwise the call is answered or under way.
    bool dispatch(shell::CommandCall& call, shell::Reply& reply) const;

    std::vector<std::string> names() const;

private:
    TaskRunner run_task_;
    std::map<std::string, CommandEntry, std::less<>> entries_;
};

}  // namespace commands
