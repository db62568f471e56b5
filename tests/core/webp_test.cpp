// encode_webp: exact round trips (colour under transparent pixels
// included), the file layout, the size check, and the own VP8L writer used
// for a side of 16,384.
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <random>

#include <webp/decode.h>

#include "core/lib/vp8l_writer.hpp"
#include "core/lib/webp_encode.hpp"
#include "core/native/handle_packet.hpp"
#include "support/packets.hpp"

namespace {

using core::Bytes;

// Reads a little-endian number. Each byte is widened to unsigned first, so shifting a high byte by
// 24 cannot run into a sign bit.
std::uint32_t u32_at(const Bytes& b, std::size_t offset) {
    return std::uint32_t{b[offset]} | std::uint32_t{b[offset + 1]} << 8 | std::uint32_t{b[offset + 2]} << 16 |
           std::uint32_t{b[offset + 3]} << 24;
}

// Decodes with libwebp and checks the simple lossless layout on the way.
Bytes decode(const Bytes& file, int expected_w, int expected_h) {
    EXPECT_GE(file.size(), 21u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WEBPVP8L");
    const std::uint32_t chunk = u32_at(file, 16);
    // The RIFF size leaves out its own first 8 bytes and counts the WEBP tag, the chunk header and
    // the padded payload. A payload of 25 bytes gives 38 here and a file of 46 bytes.
    EXPECT_EQ(u32_at(file, 4), chunk + 12 + (chunk & 1));
    EXPECT_EQ(file.size(), 20 + chunk + (chunk & 1));
    if (chunk & 1) {
        EXPECT_EQ(file.back(), 0);
    }
    // The first payload byte is the VP8L signature.
    EXPECT_EQ(file[20], 0x2f);

    int w = 0;
    int h = 0;
    std::uint8_t* pixels = WebPDecodeRGBA(file.data(), file.size(), &w, &h);
    EXPECT_NE(pixels, nullptr);
    if (!pixels) return {};
    EXPECT_EQ(w, expected_w);
    EXPECT_EQ(h, expected_h);
    // Copied so that libwebp's own buffer can be released at once with WebPFree.
    Bytes out(pixels, pixels + static_cast<std::size_t>(w) * h * 4);
    WebPFree(pixels);
    return out;
}

// Goes through the whole packet path, arguments and size check included. A refusal is reported
// here and yields an empty buffer, so the caller's comparison fails too.
Bytes encode(const Bytes& rgba, int w, int h) {
    const auto answer = core::handle_packet(test_support::packet("encode_webp", {double(w), double(h)}, {rgba}));
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer.value() : Bytes{};
}

Bytes noise(int w, int h, unsigned seed, int levels) {
    std::mt19937 random(seed);
    Bytes out(static_cast<std::size_t>(w) * h * 4);
    // Spreads the levels over the byte range: two levels give 0 and 255, 256 levels give every
    // value. One level gives only 0, and the max() keeps the divisor at 1.
    for (auto& b : out) b = static_cast<std::uint8_t>(random() % levels * (255 / std::max(levels - 1, 1)));
    return out;
}

TEST(EncodeWebp, KeepsTheColourOfTransparentPixels) {
    // 4 × 3, top row first; the transparent pixels carry colour that a
    // lossless encoder without "exact" would throw away.
    const Bytes rgba = {200, 10, 30, 0,    0, 0, 0, 0,       1, 2, 3, 255,   255, 255, 255, 255,
                        9,   8,  7,  0,    90, 80, 70, 128,  0, 0, 0, 255,   250, 0, 120, 0,
                        0,   0,  0,  255,  12, 34, 56, 78,   0, 255, 0, 1,   77, 77, 77, 0};
    EXPECT_EQ(decode(encode(rgba, 4, 3), 4, 3), rgba);
}

TEST(EncodeWebp, RoundTripsNoiseAndFlatImages) {
    // A single pixel, a two-level image, full noise with an odd height, and a flat image of zeros.
    for (const auto& [w, h, levels] : {std::tuple{1, 1, 256}, {5, 7, 2}, {64, 33, 256}, {300, 2, 1}}) {
        const Bytes rgba = noise(w, h, static_cast<unsigned>(w * h), levels);
        EXPECT_EQ(decode(encode(rgba, w, h), w, h), rgba) << w << "x" << h;
    }
}

TEST(EncodeWebp, SizeCheckAdmitsSidesUpTo16384) {
    // 16,384 × 4,096 is exactly 64 × 2^20 pixels, the largest area admitted, as is 8,192 × 8,192
    // below. One more row goes over it.
    EXPECT_TRUE(core::webp_image_fits(std::size_t{16'384} * 4'096 * 4, 16'384, 4'096));
    EXPECT_FALSE(core::webp_image_fits(std::size_t{16'384} * 4'097 * 4, 16'384, 4'097));
    // Refused for its side alone, as the area is tiny.
    EXPECT_FALSE(core::webp_image_fits(std::size_t{16'385} * 4, 16'385, 1));
    // The buffer must match the dimensions exactly; one byte too many is refused.
    EXPECT_FALSE(core::webp_image_fits(std::size_t{2} * 2 * 4 + 1, 2, 2));
    EXPECT_TRUE(core::webp_image_fits(std::size_t{8'192} * 8'192 * 4, 8'192, 8'192));
}

TEST(EncodeWebp, SideOf16384IsEncodedByOurOwnWriter) {
    // libwebp's encoder stops at 16,383; its decoder reads 16,384.
    for (const auto& [w, h] : {std::pair{16'384, 2}, {3, 16'384}}) {
        // The long side is tried both as width and as height, with the other side kept small so
        // the area limit plays no part.
        Bytes rgba = noise(w, h, 99, 256);
        rgba[3] = 0;  // a transparent pixel with colour
        EXPECT_EQ(decode(encode(rgba, w, h), w, h), rgba) << w << "x" << h;
    }
}

// The writer's prefix codes must stay valid for every histogram shape:
// one symbol, two, all 256, and skewed ones that push code lengths deep.
TEST(Vp8lWriter, RoundTripsEveryHistogramShape) {
    // One generator with a fixed seed is shared by the shapes through references, so their order
    // decides which bytes each one gets.
    std::mt19937 random(1);
    struct Shape {
        const char* name;
        int w, h;
        std::function<std::uint8_t(std::size_t)> byte;
    };
    const Shape shapes[] = {
        {"one colour", 7, 3, [](std::size_t) { return std::uint8_t{42}; }},
        {"two values", 9, 9, [](std::size_t i) { return static_cast<std::uint8_t>(i % 7 == 0 ? 255 : 0); }},
        {"all values", 64, 64, [&](std::size_t) { return static_cast<std::uint8_t>(random()); }},
        {"geometric", 200, 100,
         [&](std::size_t) {
             // Each further step has half the chance of the one before: 0 comes up half the time,
             // 1 a quarter, 2 an eighth, up to the cap of 40.
             int value = 0;
             while (value < 40 && random() % 2) ++value;
             return static_cast<std::uint8_t>(value);
         }},
        {"fibonacci-like skew", 600, 300,
         [&](std::size_t) {
             // A word with k leading zeros has a chance of 1 in 2^(k+1), so the counts halve from
             // value to value; the factor 3 leaves gaps between used symbols. The largest value is
             // 31 × 3 = 93.
             const std::uint32_t r = random();
             return static_cast<std::uint8_t>(r == 0 ? 0 : std::countl_zero(r) * 3);
         }},
    };
    for (const Shape& shape : shapes) {
        Bytes rgba(static_cast<std::size_t>(shape.w) * shape.h * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = shape.byte(i);
        // Calls the writer directly, because these sizes are far below the one for which the
        // packet path is known to need it.
        const Bytes file = core::wrap_vp8l_file(core::write_vp8l_bitstream(rgba, shape.w, shape.h));
        EXPECT_EQ(decode(file, shape.w, shape.h), rgba) << shape.name;
    }
}

}  // namespace
