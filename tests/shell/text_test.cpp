// The shell's text rules at its edges.
#include <gtest/gtest.h>

#include "shell/text.hpp"
#include "common/utf8.hpp"

namespace {

// Checks two separate questions on the same inputs: whether the bytes are valid UTF-8, and what
// the sanitised text looks like.
TEST(Text, Utf8ValidityAndSanitising) {
    struct Case {
        std::string text;
        bool valid;
        std::string sanitized;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // Each refused byte gets its own U+FFFD, not each broken sequence: the three bytes of the
    // surrogate give three marks, the four above the range give four. The last row is valid and is
    // changed all the same, and it needs its length of 3 to keep the NUL.
    const std::vector<Case> cases = {
        {"plain", true, "plain"},
        {"Grüße 日本 😀", true, "Grüße 日本 😀"},
        {"\xff", false, fffd},
        {"a\xC3", false, "a" + fffd},                 // cut sequence
        {"\xC0\xAF", false, fffd + fffd},             // overlong
        {"\xED\xA0\x80", false, fffd + fffd + fffd},  // surrogate
        {"\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd},  // above U+10FFFF
        {std::string("a\0b", 3), true, "a" + fffd + "b"},       // NUL would cut a C string
    };
    for (const auto& item : cases) {
        EXPECT_EQ(common::is_valid_utf8(item.text), item.valid) << item.text;
        EXPECT_EQ(shell::sanitized_utf8(item.text), item.sanitized) << item.text;
    }
}

TEST(Text, OnlyThePagesOwnOriginCounts) {
    const std::string origin = "oxapaint://localhost";
    // The origin may be followed by nothing, "/", "?" or "#".
    for (const char* uri : {"oxapaint://localhost", "oxapaint://localhost/", "oxapaint://localhost/index.html?x#y",
                            "oxapaint://localhost?q", "oxapaint://localhost#h"}) {
        EXPECT_TRUE(shell::is_on_origin(uri, origin)) << uri;
    }
    // Several of these begin with the whole origin, so comparing the prefix alone would let them
    // through. In "localhost@evil" the host is evil and localhost only a user name.
    for (const char* uri : {"oxapaint://localhost.evil/", "oxapaint://localhost:8080/", "oxapaint://localhost@evil/",
                            "oxapaint://localhostx", "https://localhost/", "oxapaint://other/", "", "file:///"}) {
        EXPECT_FALSE(shell::is_on_origin(uri, origin)) << uri;
    }
}

TEST(Text, DroppedUriListsGiveLocalPathsOnly) {
    // Line ends are mixed on purpose: CRLF, a bare LF and none after the last entry. A refused
    // entry must not take its neighbours with it.
    const std::string list =
        "# a comment\r\n"
        "file:///home/a/picture%20one.png\r\n"
        "file://localhost/home/a/b.png\r\n"
        "FILE:///upper/scheme.png\n"
        "file://otherhost/share/c.png\r\n"
        "https://example.com/d.png\r\n"
        "file:///nul%00byte.png\r\n"
        "file:///bad%zzescape.png\r\n"
        "file:///not-utf8-%FF.png\r\n"
        "file:///%C3%BC%E2%80%93.png\r\n"
        "file:///cut%2\r\n"
        "\r\n"
        "file:///last.png";
    // The five accepted entries keep their order. Escapes are decoded, so %20 gives a space and
    // %C3%BC%E2%80%93 gives "ü–"; the host may be empty or localhost, and the scheme may be in
    // capitals.
    EXPECT_EQ(shell::paths_from_uri_list(list),
              std::vector<std::string>({"/home/a/picture one.png", "/home/a/b.png", "/upper/scheme.png", "/ü–.png",
                                        "/last.png"}));
}

TEST(Text, DialogPatternsIgnoreLetterCase) {
    EXPECT_EQ(shell::case_insensitive_pattern("png"), "*.[pP][nN][gG]");
    EXPECT_EQ(shell::case_insensitive_pattern("JPG"), "*.[jJ][pP][gG]");
    // Only letters become a pair in brackets; the digit stays as it is.
    EXPECT_EQ(shell::case_insensitive_pattern("jp2"), "*.[jJ][pP]2");
    // The star inside the extension is escaped with one backslash, so it matches a literal star
    // and does not act as a wildcard.
    EXPECT_EQ(shell::case_insensitive_pattern("a*b"), "*.[aA]\\*[bB]");
}

TEST(Text, SaveNamesGetTheFilterExtensionWhenTheyHaveNone) {
    struct Case {
        const char* path;
        const char* result;
    };
    // Only the last part of the path counts, and a dot at its start does not begin an extension,
    // so ".hidden" gets one. A dot at the end is not doubled: "picture." becomes "picture.png".
    const std::vector<Case> cases = {
        {"/home/a/picture", "/home/a/picture.png"},
        {"/home/a/picture.", "/home/a/picture.png"},
        {"/home/a/picture.png", "/home/a/picture.png"},
        {"/home/a/picture.PNG", "/home/a/picture.PNG"},
        {"/home/a/archive.tar", "/home/a/archive.tar"},  // another extension is the user's choice
        {"/home/a/.hidden", "/home/a/.hidden.png"},
        {"/home/a.b/picture", "/home/a.b/picture.png"},  // a dot in a folder name is not an extension
    };
    for (const auto& item : cases) EXPECT_EQ(shell::with_default_extension(item.path, "png"), item.result) << item.path;
    // Without a filter extension the path stays as it is, with no dot added.
    EXPECT_EQ(shell::with_default_extension("/home/a/picture", ""), "/home/a/picture");
}

}  // namespace
