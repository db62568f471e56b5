// Tokens that stand for a right: fresh each time, compared whole.
#include <gtest/gtest.h>

#include <set>

#include "common/secret_token.hpp"

namespace {

TEST(SecretToken, HexadecimalOfTheAskedLengthAndFreshEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string token = common::random_hex_token(32);
        // The argument counts bytes, and each byte gives two digits: 32 bytes make 64 characters.
        ASSERT_EQ(token.size(), 64u);
        ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    // The set drops duplicates, so a single repeated token would leave fewer than 100.
    EXPECT_EQ(seen.size(), 100u);
}

TEST(SecretToken, EqualOnlyWhenEveryCharacterIs) {
    const std::string key = "0123456789abcdef";
    const struct {
        std::string given;
        bool equal;
    } cases[] = {
        {key, true},
        {"0123456789abcdee", false},  // the last character
        {"1123456789abcdef", false},  // the first
        {"0123456789abcde", false},   // a prefix
        {key + "0", false},           // longer
        {"", false},
    };
    // The prefix and the longer token agree with the key over the shorter length, so a comparison
    // that stopped there would wrongly accept both.
    for (const auto& c : cases) EXPECT_EQ(common::tokens_equal(c.given, key), c.equal) << c.given;
    EXPECT_TRUE(common::tokens_equal("", ""));
}

}  // namespace
