// Large request bodies share one allowance; one that does not fit is
// refused at once instead of waiting for the others.
#include <gtest/gtest.h>

#include "automation/byte_budget.hpp"

namespace {

TEST(ByteBudget, ASecondLargeBodyIsRefusedWhileTheFirstHoldsTheRoom) {
    automation::ByteBudget budget(1000);
    auto first = budget.try_acquire(600);
    ASSERT_TRUE(first);
    EXPECT_FALSE(budget.try_acquire(600));  // 1200 bytes would not fit
    EXPECT_EQ(budget.in_use(), 600u);       // the refusal took nothing
    first.reset();                          // gives the 600 back
    const auto second = budget.try_acquire(600);
    EXPECT_TRUE(second);
    EXPECT_EQ(budget.in_use(), 600u);
}

TEST(ByteBudget, BodiesThatFitTogetherShareIt) {
    automation::ByteBudget budget(1000);
    auto a = budget.try_acquire(400);
    auto b = budget.try_acquire(600);  // fits exactly
    EXPECT_TRUE(a && b);
    EXPECT_EQ(budget.in_use(), 1000u);
    EXPECT_FALSE(budget.try_acquire(1));
}

TEST(ByteBudget, ABodyLargerThanTheWholeBudgetIsTakenWhenAlone) {
    automation::ByteBudget budget(100);
    {
        const auto alone = budget.try_acquire(5000);
        EXPECT_TRUE(alone);
        EXPECT_EQ(budget.in_use(), 5000u);
        EXPECT_FALSE(budget.try_acquire(1));
    }
    EXPECT_EQ(budget.in_use(), 0u);
    auto small = budget.try_acquire(10);
    EXPECT_FALSE(budget.try_acquire(5000));  // not alone any more
}

}  // namespace
