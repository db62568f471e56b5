// The strict Base64 decoder and the encoder every native answer uses.
#include <gtest/gtest.h>

#include "common/base64.hpp"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Base64, DecodesStandardText) {
    // The expected bytes are std::string because "AAAA" decodes to three zero bytes, which a plain
    // C string would cut off.
    const std::pair<const char*, std::string> cases[] = {
        {"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"+/+/", "\xfb\xff\xbf"}, {"AAAA", std::string(3, '\0')},
    };
    for (const auto& [text, bytes] : cases) {
        std::vector<std::uint8_t> decoded;
        const auto fault = common::decode_base64(text, decoded);
        ASSERT_FALSE(fault) << text << ": " << *fault;
        EXPECT_EQ(decoded, bytes_of(bytes)) << text;
        EXPECT_EQ(common::encode_base64(decoded), text) << "the canonical text comes back";
    }
}

TEST(Base64, RefusesEverythingElse) {
    // "Zh==" and "Zm9=" have the right shape but set bits that no byte uses: h is 33, binary
    // 100001, and its low four bits must be zero, as in g, 32. "-_-_" is from the URL-safe
    // alphabet.
    const char* faults[] = {"Zg", "Zg=", "Z===", "====", "Zh==", "Zm9=", "Zg==Zg==", "Zm9v!A==", "Zm 9", "Zm9v\n", "-_-_"};
    for (const char* text : faults) {
        std::vector<std::uint8_t> decoded;
        const auto fault = common::decode_base64(text, decoded);
        ASSERT_TRUE(fault) << text;
        EXPECT_TRUE(decoded.empty()) << text;
        EXPECT_TRUE(fault->starts_with("Invalid Base64: ")) << *fault;
    }
}

TEST(Base64, EveryByteAndEveryTailLengthRoundTrips) {
    std::vector<std::uint8_t> all(256 + 2);
    // 37 is odd, so the first 256 products are all different modulo 256 and every byte value
    // occurs.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 37);
    // These sizes leave remainders 2, 0, 1, 2 and 0 when divided by 3, so each kind of padding is
    // met.
    for (std::size_t size : {254, 255, 256, 257, 258}) {
        const std::span<const std::uint8_t> part(all.data(), size);
        const std::string text = common::encode_base64(part);
        ASSERT_EQ(text.size(), common::base64_length(size));
        std::vector<std::uint8_t> back;
        ASSERT_FALSE(common::decode_base64(text, back)) << size;
        EXPECT_TRUE(std::equal(back.begin(), back.end(), part.begin(), part.end())) << size;
    }
}

}  // namespace
