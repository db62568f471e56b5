// shell::Reply answers exactly once, and a reply dropped unanswered rejects.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "shell/reply.hpp"

namespace {

// Shared with the test because the sink is owned by the reply and goes away with it.
struct Record {
    std::vector<std::string> answers;
};

// Writes each answer down with the channel it came through, so one list shows both count and
// order. For bytes the size alone is kept.
class RecordingSink : public shell::ReplySink {
public:
    explicit RecordingSink(std::shared_ptr<Record> record) : record_(std::move(record)) {}
    void resolve_json(std::string text) override { record_->answers.push_back("json " + text); }
    void resolve_bytes(std::vector<std::uint8_t> bytes) override {
        record_->answers.push_back("bytes " + std::to_string(bytes.size()));
    }
    void reject(std::string message) override { record_->answers.push_back("reject " + message); }

private:
    std::shared_ptr<Record> record_;
};

shell::Reply make(const std::shared_ptr<Record>& record, const char* command = "cmd") {
    return shell::Reply(std::make_unique<RecordingSink>(record), command);
}

TEST(Reply, OnlyTheFirstAnswerCounts) {
    auto record = std::make_shared<Record>();
    {
        // The inner scope destroys the reply before the check, which shows that an answered reply
        // adds no rejection at its end.
        shell::Reply reply = make(record);
        EXPECT_TRUE(reply.pending());
        reply.resolve({{"a", 1}});
        EXPECT_FALSE(reply.pending());
        reply.reject("later");
        reply.resolve_bytes({1});
    }
    EXPECT_EQ(record->answers, std::vector<std::string>({"json {\"a\":1}"}));
}

TEST(Reply, DroppingOrOverwritingAnUnansweredReplyRejects) {
    auto record = std::make_shared<Record>();
    { shell::Reply dropped = make(record, "take_open_files"); }
    {
        shell::Reply first = make(record, "first");
        // The rejection happens during this assignment, so it is recorded ahead of the second
        // reply's answer.
        first = make(record, "second");  // the first is abandoned here
        first.resolve(nullptr);
    }
    EXPECT_EQ(record->answers, std::vector<std::string>({"reject The command take_open_files ended without an answer.",
                                                         "reject The command first ended without an answer.",
                                                         "json null"}));
}

TEST(Reply, AMovedReplyIsAnsweredOnceFromAnotherThread) {
    auto record = std::make_shared<Record>();
    shell::Reply reply = make(record);
    // The lambda is mutable because answering changes the captured reply.
    std::thread worker([moved = std::move(reply)]() mutable { moved.resolve_bytes({1, 2, 3}); });
    worker.join();
    // If the emptied reply still counted as pending, its destruction would add a rejection.
    EXPECT_FALSE(reply.pending());  // NOLINT: the moved-from reply is empty on purpose
    EXPECT_EQ(record->answers, std::vector<std::string>({"bytes 3"}));
}

TEST(Reply, InvalidUtf8InAnAnswerIsReplacedInsteadOfThrowing) {
    auto record = std::make_shared<Record>();
    // The byte 0xFF cannot occur in UTF-8, and nlohmann's default dump throws on it; here it
    // becomes U+FFFD, the bytes EF BF BD.
    make(record).resolve({{"path", std::string("/tmp/\xff.png")}});
    EXPECT_EQ(record->answers, std::vector<std::string>({"json {\"path\":\"/tmp/\xEF\xBF\xBD.png\"}"}));
}

}  // namespace
