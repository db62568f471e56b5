// File bytes waiting under a token: taken once, and freed when they expire
// even if no further transfer comes along.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "files/transfer_stash.hpp"

using namespace std::chrono_literals;

namespace {

// Polls until the stash holds no more than bytes, for at most five seconds.
bool settles_at(const files::TransferStash& stash, std::size_t bytes) {
    // The steady clock is not moved by changes to the system time, so the five seconds are real
    // ones.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The size is tested before the deadline, so a stash that is already down to the limit
    // succeeds without a sleep.
    while (stash.held_bytes() > bytes) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(TransferStash, BytesAreTakenOnceUnderTheirToken) {
    files::TransferStash stash;
    const std::string token = stash.put({1, 2, 3});
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(stash.held_bytes(), 3u);
    // A well-formed token that was not handed out finds nothing, and the failed take leaves the
    // stored entry alone, as the next line shows.
    EXPECT_FALSE(stash.take("0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(stash.take(token), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(stash.take(token));
    EXPECT_EQ(stash.held_bytes(), 0u);
}

TEST(TransferStash, TheOldestGoesWhenTheStashIsFull) {
    // With room for two entries, the third put pushes out the first while the other two stay
    // available.
    files::TransferStash stash(2);
    const std::string first = stash.put({1});
    const std::string second = stash.put({2});
    const std::string third = stash.put({3});
    EXPECT_FALSE(stash.take(first));
    EXPECT_EQ(stash.take(second), std::vector<std::uint8_t>{2});
    EXPECT_EQ(stash.take(third), std::vector<std::uint8_t>{3});
}

TEST(TransferStash, UntakenBytesAreFreedWhenTheyExpireWithoutAnotherTransfer) {
    // The limits lie above the three 1 MiB entries put here, so none is pushed out and expiry
    // after 100 ms is what frees them.
    files::TransferStash stash(4, std::uint64_t{1} << 30, 100ms);
    const std::string kept = stash.put(std::vector<std::uint8_t>(1 << 20, 7));
    stash.put(std::vector<std::uint8_t>(1 << 20, 8));
    stash.put(std::vector<std::uint8_t>(1 << 20, 9));
    // Has to be read within 100 ms of the first put, before that entry expires. 3 << 20 is
    // 3'145'728 bytes.
    EXPECT_EQ(stash.held_bytes(), 3u << 20);
    // Nothing else touches the stash: the bytes must go on their own.
    EXPECT_TRUE(settles_at(stash, 0)) << stash.held_bytes() << " bytes still held";
    EXPECT_FALSE(stash.take(kept));

    // A later entry lives its own full time.
    const std::string fresh = stash.put({4, 5});
    // The expiry of the earlier entries must not carry over to this one, which is taken at once.
    EXPECT_EQ(stash.take(fresh), (std::vector<std::uint8_t>{4, 5}));
}

TEST(TransferStash, AWaitingTakeGetsTheBytesOnceTheLastPartArrives) {
    files::TransferStash stash;
    // reserve hands out the token before any bytes exist. The four bytes then arrive as two parts,
    // at offsets 0 and 2.
    const std::string token = stash.reserve(4);
    ASSERT_EQ(stash.put_part(token, 0, std::vector<std::uint8_t>{1, 2}), files::TransferStash::PartOutcome::Stored);
    // Started after the ASSERT above, because an early return past a joinable std::thread would
    // end the program.
    std::thread sender([&] {
        std::this_thread::sleep_for(50ms);
        stash.put_part(token, 2, std::vector<std::uint8_t>{3, 4});
    });
    // The ten seconds are a ceiling for a failing run; normally the wait ends when the second part
    // arrives after about 50 ms.
    const auto bytes = stash.take_when_complete(token, std::chrono::steady_clock::now() + 10s);
    sender.join();
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(stash.take_when_complete(token, std::chrono::steady_clock::now() + 10s)) << "taken twice";
}

TEST(TransferStash, AWaitingTakeGivesUpAtItsDeadlineOrWhenTheBytesAreAbandoned) {
    files::TransferStash stash;
    const std::string late = stash.reserve(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(stash.take_when_complete(late, start + 100ms));
    // Checks a lower bound alone, so a slow machine cannot fail it, while a wait that returns
    // early does.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    // The bytes that came too late are still there for a later take.
    stash.put_part(late, 0, std::vector<std::uint8_t>{5, 6});
    // A wait that ran out must leave the reservation in place, or the part above would have
    // nowhere to go and this take would find nothing.
    EXPECT_EQ(stash.take(late), (std::vector<std::uint8_t>{5, 6}));

    // Abandoning from another thread has to wake the waiting take, give back the reserved size and
    // forget the token, so that a late part is told UnknownToken.
    const std::string dropped = stash.reserve(1 << 20);
    std::thread dropper([&] {
        std::this_thread::sleep_for(50ms);
        stash.abandon(dropped);
    });
    EXPECT_FALSE(stash.take_when_complete(dropped, std::chrono::steady_clock::now() + 10s));
    dropper.join();
    EXPECT_EQ(stash.held_bytes(), 0u);
    EXPECT_EQ(stash.put_part(dropped, 0, std::vector<std::uint8_t>{1}), files::TransferStash::PartOutcome::UnknownToken);
}

}  // namespace
