/*
 * Delivers one answer by moving sink_ out before using it, so a null sink_ marks a Reply that is
 * answered, moved from or never connected. Destruction and move assignment go through abandon,
 * which rejects whatever is still pending.
 */
#include "shell/reply.hpp"

#include <exception>

#include <nlohmann/json.hpp>

namespace shell {

Reply::Reply(std::unique_ptr<ReplySink> sink, std::string command)
    : sink_(std::move(sink)), command_(std::move(command)) {}

Reply::Reply(Reply&& other) noexcept : sink_(std::move(other.sink_)), command_(std::move(other.command_)) {}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        // The call held so far is rejected first, or overwriting its sink would lose it
        // unanswered.
        abandon();
        sink_ = std::move(other.sink_);
        command_ = std::move(other.command_);
    }
    return *this;
}

Reply::~Reply() { abandon(); }

void Reply::resolve(const nlohmann::json& value) {
    if (!sink_) return;
    std::string text;
    try {
        text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception& error) {
        // sink_ is still set here, as it is moved out only after dump succeeds, so this rejection
        // reaches the sink.
        reject("The answer of " + command_ + " could not be sent: " + error.what());
        return;
    }
    auto sink = std::move(sink_);
    sink->resolve_json(std::move(text));
}

void Reply::resolve_json_text(std::string json_text) {
    if (auto sink = std::move(sink_)) sink->resolve_json(std::move(json_text));
}

void Reply::resolve_bytes(std::vector<std::uint8_t> bytes) {
    if (auto sink = std::move(sink_)) sink->resolve_bytes(std::move(bytes));
}

void Reply::reject(std::string message) {
    if (auto sink = std::move(sink_)) sink->reject(std::move(message));
}

void Reply::abandon() noexcept {
    if (auto sink = std::move(sink_)) {
        try {
            sink->reject("The command " + command_ + " ended without an answer.");
        } catch (...) {
            // A destructor must not throw; there is nobody left to tell.
        }
    }
}

}  // namespace shell
