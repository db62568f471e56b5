// The strict Base64 decoder and the blank-line test of the stdio transport.
#include <gtest/gtest.h>

#include "mcp/base64.hpp"
#include "mcp/white_space.hpp"

namespace {

TEST(Base64, DecodesStandardText) {
    const std::pair<const char*, std::string> cases[] = {
        {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"+/+/", "\xfb\xff\xbf"}, {"AAAA", std::string(3, '\0')},
    };
    for (const auto& [text, bytes] : cases) {
        const auto decoded = mcp::decode_base64(text);
        ASSERT_TRUE(decoded.ok()) << text << ": " << decoded.error();
        EXPECT_EQ(std::string(decoded.value().begin(), decoded.value().end()), bytes) << text;
    }
}

TEST(Base64, RefusesEverythingElse) {
    const char* faults[] = {"Zg", "Zg=", "Z===", "====", "Zh==", "Zm9=", "Zg==Zg==", "Zm9v!A==", "Zm 9", "Zm9v\n", "-_-_"};
    for (const char* text : faults) {
        const auto decoded = mcp::decode_base64(text);
        ASSERT_FALSE(decoded.ok()) << text;
        EXPECT_TRUE(decoded.error().starts_with("Invalid Base64: ")) << decoded.error();
    }
}

TEST(WhiteSpace, BlankLines) {
    EXPECT_TRUE(mcp::is_all_white_space(""));
    EXPECT_TRUE(mcp::is_all_white_space(" \t\x0B\x0C\r"));
    EXPECT_TRUE(mcp::is_all_white_space("\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\xC2\x85"));  // NBSP, ideographic, line sep, NEL
    EXPECT_FALSE(mcp::is_all_white_space(" x "));
    EXPECT_FALSE(mcp::is_all_white_space("\xE2\x80\x8B"));  // zero-width space is not White_Space
}

}  // namespace
