// Message text: one JSON value, nesting capped before a value is built.
#include <gtest/gtest.h>

#include "mcp/json_text.hpp"

namespace {

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonText, NestingIsCapped) {
    EXPECT_TRUE(mcp::parse_message(nested(mcp::MAX_JSON_DEPTH)).ok());
    const auto deep = mcp::parse_message(nested(mcp::MAX_JSON_DEPTH + 1));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "nesting deeper than 128 levels");
    // A million levels would otherwise overflow the stack when the value is
    // copied or destroyed.
    EXPECT_FALSE(mcp::parse_message(nested(1'000'000)).ok());
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(mcp::parse_message("[\"" + std::string(500, '[') + "\\\"{\"]").ok());
}

TEST(JsonText, ExactlyOneValue) {
    EXPECT_TRUE(mcp::parse_message(" \t{\"a\":1}\r\n ").ok());
    const char* faults[] = {"", "{} {}", "{\"a\":1}x", "{\"a\":", "\"\xff\"", "nul"};
    for (const char* text : faults) {
        const auto parsed = mcp::parse_message(text);
        ASSERT_FALSE(parsed.ok()) << text;
        EXPECT_FALSE(parsed.error().starts_with("[json.exception")) << parsed.error();
        EXPECT_FALSE(parsed.error().empty());
    }
}

TEST(JsonText, CompactReplacesInvalidUtf8) {
    const nlohmann::json value = {{"b", 1}, {"a", std::string("x\xffy")}};
    EXPECT_EQ(mcp::compact(value), "{\"a\":\"x\xEF\xBF\xBDy\",\"b\":1}");
}

}  // namespace
