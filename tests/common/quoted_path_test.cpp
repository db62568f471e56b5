// Paths quoted for error messages.
#include <gtest/gtest.h>

#include "common/quoted_path.hpp"

namespace {

TEST(QuotedPath, EscapesWhatWouldBeAmbiguousOrInvisible) {
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/a b/Bild ü.png", R"("/tmp/a b/Bild ü.png")"},
        {R"(/x/"q"\y)", R"("/x/\"q\"\\y")"},
        {"/x/\t\r\n", R"("/x/\t\r\n")"},
        {std::string("/x/\0y", 5), R"("/x/\0y")"},
        {"/x/\x01\x7f", R"("/x/\u{1}\u{7f}")"},
        {"/x/\xC2\x85", R"("/x/\u{85}")"},  // a C1 control, valid UTF-8
        {"/x/\xff\xc3(", R"("/x/\xFF\xC3(")"},  // not UTF-8: byte escapes
    };
    for (const auto& [path, quoted] : cases) EXPECT_EQ(common::quoted_path(path), quoted) << path;
}

}  // namespace
