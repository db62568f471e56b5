// Request bodies wait for room instead of being read all at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "automation/byte_budget.hpp"

using namespace std::chrono_literals;

namespace {

TEST(ByteBudget, ASecondLargeBodyWaitsForTheFirst) {
    automation::ByteBudget budget(1000);
    auto first = budget.acquire(600);
    std::atomic<bool> second_in{false};
    std::thread second([&] {
        const auto lease = budget.acquire(600);
        second_in = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(second_in.load());  // 1200 bytes would not fit
    first = {};                      // gives the 600 back
    second.join();
    EXPECT_TRUE(second_in.load());
    EXPECT_EQ(budget.in_use(), 0u);
}

TEST(ByteBudget, SmallBodiesShareIt) {
    automation::ByteBudget budget(1000);
    auto a = budget.acquire(400);
    auto b = budget.acquire(600);  // fits exactly: no wait
    EXPECT_EQ(budget.in_use(), 1000u);
}

TEST(ByteBudget, ABodyLargerThanTheWholeBudgetRunsAlone) {
    automation::ByteBudget budget(100);
    { const auto alone = budget.acquire(5000); EXPECT_EQ(budget.in_use(), 5000u); }
    EXPECT_EQ(budget.in_use(), 0u);
}

}  // namespace
