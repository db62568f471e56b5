// paper_texture and blank_rgba.
#include <gtest/gtest.h>

#include <set>

#include "core/native/handle_packet.hpp"
#include "reference/literal_kernels.hpp"
#include "support/packets.hpp"
#include "support/sha256.hpp"

namespace {

using core::Bytes;

// A refusal is recorded without ending the test; the empty bytes returned then fail the caller's
// own checks as well.
Bytes answer_of(const Bytes& body) {
    const auto answer = core::handle_packet(body);
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : Bytes{};
}

TEST(PaperTexture, IsBitExact) {
    const Bytes texture = answer_of(test_support::packet("paper_texture", {}));
    // 65,536 pixels of four bytes each.
    ASSERT_EQ(texture.size(), 262'144u);
    // Taken from two independent literal transcriptions of the generator
    // (the C++ one below and one in JavaScript's double arithmetic).
    EXPECT_EQ(test_support::sha256_hex(texture), "8f596b8de4c9c52013db4537fe4192c59339200a4c3ff25b619064258e4d0f46");
    EXPECT_EQ(texture, reference::paper_texture());
    // A second call must repeat the bytes, so no state left by the first may change the answer.
    EXPECT_EQ(answer_of(test_support::packet("paper_texture", {})), texture);
}

TEST(PaperTexture, IsOpaqueGreySpanningTheFullRange) {
    const Bytes texture = answer_of(test_support::packet("paper_texture", {}));
    std::set<int> greys;
    for (std::size_t i = 0; i < texture.size(); i += 4) {
        ASSERT_EQ(texture[i + 3], 255);
        ASSERT_EQ(texture[i], texture[i + 1]);
        ASSERT_EQ(texture[i], texture[i + 2]);
        // Red stands for the pixel, as the asserts above have shown green and blue equal to it.
        greys.insert(texture[i]);
    }
    EXPECT_TRUE(greys.count(0));
    EXPECT_TRUE(greys.count(255));
}

// Kind 2 needs every byte at 255, kind 1 needs every alpha at 0 whatever the colour, and 0 is the
// rest. A transparent pixel beside a white one gives 0, and so does a single green of 254 after
// two white pixels.
TEST(BlankRgba, TellsTransparentWhiteAndNeither) {
    struct Case {
        int w, h;
        Bytes pixels;
        std::uint8_t kind;
    };
    const Case cases[] = {
        {1, 1, {255, 255, 255, 255}, 2},
        {1, 1, {0, 0, 0, 0}, 1},
        {1, 1, {10, 20, 30, 0}, 1},
        {1, 1, {255, 255, 255, 254}, 0},
        {2, 1, {0, 0, 0, 0, 255, 255, 255, 255}, 0},
        {3, 1, {255, 255, 255, 255, 255, 255, 255, 255, 255, 254, 255, 255}, 0},
        {2, 2, Bytes(16, 255), 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answer_of(test_support::packet("blank_rgba", {double(c.w), double(c.h)}, {c.pixels})),
                  Bytes{c.kind});
    }
}

}  // namespace
