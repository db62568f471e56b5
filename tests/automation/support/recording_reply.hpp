// A shell::Reply whose answer the test can read.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/reply.hpp"

namespace testing_support {

// The sink sets the field that matches the kind of answer; while all three are empty, no answer
// has come.
struct RecordedAnswer {
    std::optional<std::string> json;
    std::optional<std::vector<std::uint8_t>> bytes;
    std::optional<std::string> rejection;
};

class RecordingSink final : public shell::ReplySink {
public:
    explicit RecordingSink(std::shared_ptr<RecordedAnswer> answer) : answer_(std::move(answer)) {}
    void resolve_json(std::string json_text) override { answer_->json = std::move(json_text); }
    void resolve_bytes(std::vector<std::uint8_t> bytes) override { answer_->bytes = std::move(bytes); }
    void reject(std::string message) override { answer_->rejection = std::move(message); }

private:
    // Shared with the test because the Reply owns the sink: the recorded answer stays readable
    // after both are destroyed.
    std::shared_ptr<RecordedAnswer> answer_;
};

// Keep the second half of the pair to inspect the outcome after handing the Reply to a command.
inline std::pair<shell::Reply, std::shared_ptr<RecordedAnswer>> recording_reply(const std::string& command) {
    auto answer = std::make_shared<RecordedAnswer>();
    return {shell::Reply(std::make_unique<RecordingSink>(answer), command), answer};
}

}  // namespace testing_support
