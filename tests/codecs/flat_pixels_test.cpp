// The flat-output pixel rules: straight values with halves to even, the
// read-back turned upright, white composed behind as the canvas does.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <vector>

#include "codecs/flat_pixels.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(FlatPixels, EveryStraightChannelIsTheDivisionWithHalvesToEven) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            // A quotient of two small integers that is a half is exact in a
            // double, so nearbyint sees the true halves.
            const int expected = a == 0 ? 0 : static_cast<int>(std::min(255.0, std::nearbyint(c * 255.0 / a)));
            ASSERT_EQ(codecs::straight_channel(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(a)), expected)
                << "c " << c << " a " << a;
        }
    }
}

TEST(FlatPixels, AReadBackTurnsStraightAndUpright) {
    // 2 × 3, bottom row first, as the compositor reads it back.
    Bytes pixels = {
        100, 50, 0, 200, 3, 7, 1, 10,       // bottom row
        9, 9, 9, 0, 10, 20, 30, 255,        // middle row
        255, 255, 255, 255, 0, 0, 0, 0,     // top row
    };
    codecs::straighten_read_back(pixels, 2, 3);
    const Bytes expected = {
        255, 255, 255, 255, 0, 0, 0, 0,     // top row first
        0, 0, 0, 0, 10, 20, 30, 255,        // alpha 0 keeps no colour
        128, 64, 0, 200, 76, 178, 26, 10,   // 127.5 → 128, 76.5 → 76, 178.5 → 178, 25.5 → 26
    };
    EXPECT_EQ(pixels, expected);
}

TEST(FlatPixels, TallImagesTurnInBandsWithoutLosingARow) {
    for (const std::uint32_t height : {1u, 2u, 127u, 128u, 129u, 301u}) {
        const std::uint32_t width = 3;
        Bytes pixels(std::size_t{width} * height * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
        const Bytes raw = pixels;
        codecs::straighten_read_back(pixels, width, height);
        for (std::uint32_t y = 0; y < height; ++y) {
            for (std::uint32_t x = 0; x < width * 4; x += 4) {
                const std::uint8_t* from = raw.data() + (std::size_t{height - 1 - y} * width * 4) + x;
                const std::uint8_t* to = pixels.data() + (std::size_t{y} * width * 4) + x;
                ASSERT_EQ(to[3], from[3]) << height << " rows, row " << y;
                for (int c = 0; c < 3; ++c) ASSERT_EQ(to[c], codecs::straight_channel(from[c], from[3])) << height << " rows, row " << y;
            }
        }
    }
}

TEST(FlatPixels, WhiteGoesBehindAsTheCanvasComposesIt) {
    struct Case { std::uint8_t s, a, expected; };
    // s × a / 255 to the nearest integer, plus 255 − a.
    const Case cases[] = {{0, 0, 255}, {200, 0, 255}, {77, 255, 77}, {200, 128, 227}, {1, 1, 254}, {255, 1, 255}, {128, 64, 223}};
    for (const Case& c : cases) EXPECT_EQ(codecs::over_white_channel(c.s, c.a), c.expected) << int(c.s) << ", " << int(c.a);
    Bytes pixels = {200, 0, 77, 128, 9, 9, 9, 0};
    codecs::compose_over_white(pixels);
    EXPECT_EQ(pixels, (Bytes{227, 127, 166, 255, 255, 255, 255, 255}));
}

}  // namespace
