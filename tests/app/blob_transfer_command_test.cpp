#include <gtest/gtest.h>

#include "app/blob_transfer_command.hpp"
#include "recording_reply.hpp"

namespace {

using testing_support::Answer;

struct BlobTransfer : ::testing::Test {
    std::shared_ptr<automation::Bridge> bridge = std::make_shared<automation::Bridge>(47816, true);
    std::shared_ptr<files::TransferStash> transfers = std::make_shared<files::TransferStash>();
    commands::CommandEntry command = app::blob_transfer_command(bridge, transfers);

    Answer call(std::uint64_t id) {
        testing_support::AnswerLog log;
        command.body(shell::CommandCall{command.name, {{"id", id}}, "main"}, log.reply(command.name));
        return log.answer().value();
    }
};

TEST_F(BlobTransfer, MovesTheBytesToTheStashOnce) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 250, 0, 7};
    const std::uint64_t id = bridge->store_blob(bytes);
    const Answer answer = call(id);
    ASSERT_EQ(answer.kind, Answer::Kind::Json) << answer.text;
    const auto record = testing_support::json_of(answer);
    EXPECT_EQ(record["size"], bytes.size());
    EXPECT_EQ(transfers->take(record["transfer"].get<std::string>()), bytes);
    EXPECT_EQ(bridge->stored_blobs(), 0u);
    // Taken once: the same id has nothing left.
    const Answer again = call(id);
    EXPECT_EQ(again.kind, Answer::Kind::Rejected);
    EXPECT_EQ(again.text, "No pending image " + std::to_string(id));
}

}  // namespace
