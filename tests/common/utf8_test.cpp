// The shared UTF-8 rules: validity and lossy replacement.
#include <gtest/gtest.h>

#include "common/utf8.hpp"

namespace {

TEST(Utf8Text, ValidityAndReplacement) {
    const struct {
        const char* bytes;
        bool valid;
        const char* lossy;
    } cases[] = {
        {"plain", true, "plain"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8", true, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xa8"},
        {"a\xff" "b", false, "a\xef\xbf\xbd" "b"},
        {"\xc0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd"},          // overlong NUL
        {"\xed\xa0\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
        {"\xf4\x90\x80\x80", false, "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // above U+10FFFF
        {"\xe2\x82", false, "\xef\xbf\xbd"},                      // cut short: one replacement
        {"\xe2\x82" "a", false, "\xef\xbf\xbd" "a"},
    };
    // The number of replacements depends on where a sequence breaks. E2 82 is a good start cut
    // short and gives one, while in ED A0 80 the second byte cannot follow the first, so each of
    // the three bytes gives its own. The inputs are C strings, so a case cannot contain a zero
    // byte.
    for (const auto& c : cases) {
        EXPECT_EQ(common::is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(common::to_lossy_utf8(c.bytes), c.lossy) << testing::PrintToString(std::string(c.bytes));
    }
}

}  // namespace
