// A reply that records its answer, for tests of commands.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/reply.hpp"

namespace testing_support {

// Lets a test hand a command a reply and then examine what came back. AnswerLog::reply builds a
// shell::Reply whose sink turns each resolve or reject into an Answer and records it under a
// mutex, so the answer may come from another thread. A test then polls with answer or blocks with
// wait. The sink keeps a plain pointer to the log, so the log must outlive the replies it gave
// out.
struct Answer {
    enum class Kind { Json, Bytes, Rejected };
    Kind kind;
    std::string text;  // the JSON text or the rejection
    std::vector<std::uint8_t> bytes;
};

class AnswerLog {
public:
    shell::Reply reply(std::string command);

    // The answer once one came, or nothing while the reply is pending.
    std::optional<Answer> answer() const;
    int count() const;
    // Waits up to a few seconds for the answer.
    std::optional<Answer> wait() const;

    void record(Answer answer);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    // Keeps repeated answers too. answer and wait return the first one, so a second shows up only
    // in count.
    std::vector<Answer> answers_;
};

// Suits Json answers; a Bytes answer has empty text, which parse rejects with an exception.
inline nlohmann::json json_of(const Answer& answer) { return nlohmann::json::parse(answer.text); }

}  // namespace testing_support

namespace testing_support {
namespace detail {

class RecordingSink : public shell::ReplySink {
public:
    explicit RecordingSink(AnswerLog* log) : log_(log) {}
    void resolve_json(std::string json_text) override { log_->record({Answer::Kind::Json, std::move(json_text), {}}); }
    void resolve_bytes(std::vector<std::uint8_t> bytes) override {
        log_->record({Answer::Kind::Bytes, {}, std::move(bytes)});
    }
    void reject(std::string message) override { log_->record({Answer::Kind::Rejected, std::move(message), {}}); }

private:
    AnswerLog* log_;
};

}  // namespace detail

inline shell::Reply AnswerLog::reply(std::string command) {
    return shell::Reply(std::make_unique<detail::RecordingSink>(this), std::move(command));
}

inline void AnswerLog::record(Answer answer) {
    {
        const std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    arrived_.notify_all();
}

inline std::optional<Answer> AnswerLog::answer() const {
    const std::lock_guard lock(mutex_);
    if (answers_.empty()) return std::nullopt;
    return answers_.front();
}

inline int AnswerLog::count() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(answers_.size());
}

inline std::optional<Answer> AnswerLog::wait() const {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so an answer recorded earlier returns at once, and
    // a spurious wake-up goes back to waiting.
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return !answers_.empty(); });
    if (answers_.empty()) return std::nullopt;
    return answers_.front();
}

}  // namespace testing_support
