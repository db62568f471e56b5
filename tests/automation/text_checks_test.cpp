// The blank-line test of the stdio transport.
#include <gtest/gtest.h>

#include "mcp/white_space.hpp"

namespace {

TEST(WhiteSpace, BlankLines) {
    EXPECT_TRUE(mcp::is_all_white_space(""));
    EXPECT_TRUE(mcp::is_all_white_space(" \t\x0B\x0C\r"));
    EXPECT_TRUE(mcp::is_all_white_space("\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\xC2\x85"));  // NBSP, ideographic, line sep, NEL
    EXPECT_FALSE(mcp::is_all_white_space(" x "));
    EXPECT_FALSE(mcp::is_all_white_space("\xE2\x80\x8B"));  // zero-width space is not White_Space
}

}  // namespace
