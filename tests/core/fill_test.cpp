// bucket_fill: small fixtures that catch row flips, rounding and
// connectivity faults, and a differential test against the literal fill.
#include <gtest/gtest.h>

#include <random>

#include "core/lib/bucket_fill.hpp"
#include "core/native/handle_packet.hpp"
#include "reference/literal_kernels.hpp"
#include "support/packets.hpp"

namespace {

using core::Bytes;
using core::FillSpec;
using test_support::image_from_rows;

// Runs the fill through a packet, as the page does.
Bytes fill(const Bytes& pixels, const FillSpec& s) {
    const Bytes mask = s.mask ? Bytes(s.mask->begin(), s.mask->end()) : Bytes{};
    const auto answer = core::handle_packet(test_support::packet(
        "bucket_fill",
        {double(s.width), double(s.height), double(s.x), double(s.y), double(s.colour[0]), double(s.colour[1]),
         double(s.colour[2]), double(s.colour[3]), s.tolerance, s.global ? 1.0 : 0.0, s.has_mask ? 1.0 : 0.0,
         double(s.mask_x), double(s.mask_y), double(s.mask_width), double(s.mask_height)},
        {pixels, mask}));
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : Bytes{};
}

FillSpec spec(int w, int h, int x, int y, std::array<std::uint8_t, 4> colour, double tolerance = 0,
              bool global = false) {
    FillSpec s;
    s.width = w;
    s.height = h;
    s.x = x;
    s.y = y;
    s.colour = colour;
    s.tolerance = tolerance;
    s.global = global;
    return s;
}

// Palette: A and B opaque colours, F the red fill as written, T transparent.
const auto palette = {test_support::PaletteEntry{'A', 10, 20, 30, 255}, test_support::PaletteEntry{'B', 200, 0, 0, 255},
                      test_support::PaletteEntry{'F', 255, 0, 0, 255}, test_support::PaletteEntry{'T', 0, 0, 0, 0},
                      test_support::PaletteEntry{'t', 7, 3, 9, 0}, test_support::PaletteEntry{'a', 11, 20, 30, 255}};

Bytes picture(const std::vector<std::string>& rows_top_first) { return image_from_rows(rows_top_first, palette, true); }

constexpr std::array<std::uint8_t, 4> red = {255, 0, 0, 255};

TEST(BucketFill, SeedCountsFromTheTopWhilePixelsRunBottomFirst) {
    // Document row 0 is the buffer's last row; a flip would fill the B region.
    const Bytes input = picture({"AAB",
                                 "ABB"});
    EXPECT_EQ(fill(input, spec(3, 2, 0, 0, red)), picture({"FFB",
                                                           "FBB"}));
    EXPECT_EQ(fill(input, spec(3, 2, 2, 1, red)), picture({"AAF",
                                                           "AFF"}));
}

TEST(BucketFill, ContiguousStopsAtDiagonalsGlobalDoesNot) {
    const Bytes input = picture({"ABA",
                                 "BAB",
                                 "ABB"});
    EXPECT_EQ(fill(input, spec(3, 3, 0, 0, red)), picture({"FBA",
                                                           "BAB",
                                                           "ABB"}));
    EXPECT_EQ(fill(input, spec(3, 3, 0, 0, red, 0, true)), picture({"FBF",
                                                                    "BFB",
                                                                    "FBB"}));
}

TEST(BucketFill, TransparentPixelsMatchWhateverTheirColourBytes) {
    // T and t differ in their colour bytes but both un-premultiply to (0, 0, 0, 0).
    const Bytes input = picture({"TtA",
                                 "tTt",
                                 "AAT"});
    EXPECT_EQ(fill(input, spec(3, 3, 0, 0, red)), picture({"FFA",
                                                           "FFF",
                                                           "AAF"}));
}

TEST(BucketFill, ToleranceIsInclusivePerChannel) {
    // 'a' differs from 'A' by 1 in red only.
    const Bytes input = picture({"AaA"});
    struct Case {
        double tolerance;
        std::vector<std::string> expected;
    };
    for (const Case& c : {Case{0, {"FaA"}}, Case{0.99, {"FaA"}}, Case{1, {"FFF"}}, Case{255, {"FFF"}}}) {
        EXPECT_EQ(fill(input, spec(3, 1, 0, 0, red, c.tolerance)), picture(c.expected)) << c.tolerance;
    }
}

TEST(BucketFill, FillValueIsPremultipliedWithTiesAwayFromZero) {
    const Bytes input = picture({"AA"});
    const Bytes out = fill(input, spec(2, 1, 1, 0, {255, 1, 0, 128}));
    EXPECT_EQ(out, (Bytes{128, 1, 0, 128, 128, 1, 0, 128}));
    // A fill alpha of 0 writes transparent black whatever the colour.
    EXPECT_EQ(fill(input, spec(2, 1, 0, 0, {90, 80, 70, 0})), Bytes(8, 0));
}

TEST(BucketFill, UnpremultiplyRoundsTiesToEven) {
    struct Case {
        std::uint8_t channel, alpha, straight;
    };
    // 1 × 255 / 2 = 127.5, / 6 = 42.5, / 10 = 25.5, / 30 = 8.5; 200 of 100 caps at 255.
    for (const Case& c : {Case{1, 2, 128}, Case{1, 6, 42}, Case{1, 10, 26}, Case{1, 30, 8}, Case{200, 100, 255},
                          Case{9, 0, 0}, Case{77, 255, 77}}) {
        EXPECT_EQ(core::unpremultiply_channel(c.channel, c.alpha), c.straight)
            << int(c.channel) << "/" << int(c.alpha);
    }
}

TEST(BucketFill, MaskRectangleAndMaskBytesLimitTheFill) {
    const Bytes input = picture({"AAAA",
                                 "AAAA",
                                 "AAAA"});
    // Rectangle x 1, y 1, 3 × 2, no mask buffer.
    FillSpec in_rect = spec(4, 3, 2, 2, red);
    in_rect.has_mask = true;
    in_rect.mask_x = 1;
    in_rect.mask_y = 1;
    in_rect.mask_width = 3;
    in_rect.mask_height = 2;
    EXPECT_EQ(fill(input, in_rect), picture({"AAAA",
                                             "AFFF",
                                             "AFFF"}));

    // The same rectangle with a mask (top row first) that cuts a hole.
    const Bytes mask = {1, 0, 1,
                        1, 1, 1};
    FillSpec masked = in_rect;
    masked.mask = mask;
    EXPECT_EQ(fill(input, masked), picture({"AAAA",
                                            "AFAF",
                                            "AFFF"}));

    // A seed the selection refuses fills nothing, in either mode.
    for (bool global : {false, true}) {
        FillSpec outside = in_rect;
        outside.x = 0;
        outside.y = 0;
        outside.global = global;
        EXPECT_EQ(fill(input, outside), input) << "global " << global;
        FillSpec in_hole = masked;
        in_hole.x = 2;
        in_hole.y = 1;
        in_hole.global = global;
        EXPECT_EQ(fill(input, in_hole), input) << "global " << global;
    }

    // Without the rectangle flag the mask buffer is ignored.
    FillSpec ignored = spec(4, 3, 2, 1, red);
    ignored.mask_width = 3;
    ignored.mask_height = 2;
    ignored.mask = mask;
    EXPECT_EQ(fill(input, ignored), picture({"FFFF",
                                             "FFFF",
                                             "FFFF"}));
}

TEST(BucketFill, FillingWithTheSeedColourStillEnds) {
    // The painted colour is accepted again, so painted pixels must stay closed.
    const Bytes input = picture({"FFB",
                                 "BFF"});
    EXPECT_EQ(fill(input, spec(3, 2, 0, 0, red)), input);
    EXPECT_EQ(fill(input, spec(3, 2, 0, 0, red, 255)), picture({"FFF",
                                                                "FFF"}));
}

// Random images built from a few colours (with transparent and half
// transparent ones), random selections and modes, against the literal fill.
TEST(BucketFill, MatchesTheLiteralFillOnRandomImages) {
    std::mt19937 random(7);
    const auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int round = 0; round < 400; ++round) {
        const int w = round < 360 ? uniform(1, 12) : uniform(40, 90);
        const int h = round < 360 ? uniform(1, 12) : uniform(40, 90);
        std::vector<std::array<std::uint8_t, 4>> colours;
        const int colour_count = uniform(1, 4);
        for (int k = 0; k < colour_count; ++k) {
            const auto a = static_cast<std::uint8_t>(uniform(0, 3) == 0 ? 0 : uniform(0, 1) ? 255 : uniform(1, 254));
            std::array<std::uint8_t, 4> c{};
            // Mostly valid premultiplied colours, sometimes channels above alpha.
            const int top = uniform(0, 5) ? a : 255;
            for (int ch = 0; ch < 3; ++ch) c[ch] = static_cast<std::uint8_t>(uniform(0, top));
            c[3] = a;
            colours.push_back(c);
        }
        Bytes pixels;
        for (int i = 0; i < w * h; ++i) {
            const auto& c = colours[uniform(0, colour_count - 1)];
            pixels.insert(pixels.end(), c.begin(), c.end());
        }

        FillSpec s = spec(w, h, uniform(0, w - 1), uniform(0, h - 1), {});
        for (auto& channel : s.colour) channel = static_cast<std::uint8_t>(uniform(0, 255));
        if (uniform(0, 3) == 0) {
            // Sometimes paint with a colour of the image itself.
            const auto& c = colours[0];
            s.colour = c;
        }
        s.tolerance = uniform(0, 2) == 0 ? 0.0 : uniform(0, 600) / 4.0;
        s.tolerance = std::min(s.tolerance, 255.0);
        s.global = uniform(0, 3) == 0;
        Bytes mask;
        if (uniform(0, 1)) {
            s.has_mask = true;
            s.mask_x = uniform(-3, w);
            s.mask_y = uniform(-3, h);
            s.mask_width = uniform(1, w + 3);
            s.mask_height = uniform(1, h + 3);
            if (uniform(0, 1)) {
                for (int i = 0; i < s.mask_width * s.mask_height; ++i) {
                    mask.push_back(static_cast<std::uint8_t>(uniform(0, 4) ? uniform(1, 3) : 0));
                }
                s.mask = core::ByteView(mask);
            }
        }
        ASSERT_EQ(fill(pixels, s), reference::bucket_fill(pixels, s)) << "round " << round;
    }
}

// Large enough to be split across threads in global mode.
TEST(BucketFill, GlobalFillOfALargeImageMatchesTheLiteralFill) {
    const int w = 1'100;
    const int h = 1'000;
    Bytes pixels(static_cast<std::size_t>(w) * h * 4);
    std::mt19937 random(3);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const bool dark = random() % 3 == 0;
        pixels[i] = dark ? 5 : 250;
        pixels[i + 1] = static_cast<std::uint8_t>(random() % 4);
        pixels[i + 2] = 9;
        pixels[i + 3] = 255;
    }
    FillSpec s = spec(w, h, 17, 911, {0, 128, 255, 200}, 2, true);
    s.has_mask = true;
    s.mask_x = 30;
    s.mask_y = -4;
    s.mask_width = 1'000;
    s.mask_height = 990;
    EXPECT_EQ(fill(pixels, s), reference::bucket_fill(pixels, s));
}

}  // namespace
