// The clipboard's PNG reader over files libpng wrote, and over what the
// export's encoder makes of every straight pixel value.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "allocation_probe.hpp"
#include "clipboard/png_image.hpp"
#include "codecs/png_encoder.hpp"
#include "png_fixtures.hpp"

namespace {

using png_fixtures::Colour;
using png_fixtures::PngSpec;
using Bytes = std::vector<std::uint8_t>;

// One fixture and the pixels it must decode to; name only labels a failure.
struct DecodeCase {
    const char* name;
    PngSpec spec;
    Bytes rgba;  // expected straight RGBA, top row first
};

// The spec braces follow PngSpec's order: width, height, colour, bits, interlaced, palette,
// transparency, samples. A 16-bit sample comes down to 8 bits by dividing by 257, so 0x8080
// (32896) becomes 128. In the palette case one alpha serves two colours, and the second is
// expected opaque.
std::vector<DecodeCase> decode_cases() {
    // Small as it is, a 3 x 2 image uses four Adam7 passes: the top row's pixels 0, 2 and 1 come
    // in passes 1, 4 and 6, the bottom row in pass 7. A reader that mixed up the passes would
    // misplace pixels.
    const std::vector<std::uint16_t> three_by_two = {200, 101, 51, 128, 7, 9, 3, 1, 255, 0, 128, 77,
                                                     12, 250, 99, 254, 40, 41, 42, 0, 90, 91, 92, 3};
    // The stored 8-bit RGBA values are themselves the expected result, narrowed from the spec's
    // 16-bit type.
    const Bytes three_by_two_rgba(three_by_two.begin(), three_by_two.end());
    return {
        // Semi-transparent colours stay as stored, and so does the colour of
        // a fully transparent pixel.
        {"rgba", {2, 1, Colour::Rgba, 8, false, {}, {}, {200, 101, 51, 128, 7, 9, 3, 0}},
         {200, 101, 51, 128, 7, 9, 3, 0}},
        {"rgb", {2, 1, Colour::Rgb, 8, false, {}, {}, {10, 20, 30, 200, 100, 50}}, {10, 20, 30, 255, 200, 100, 50, 255}},
        {"grey", {2, 1, Colour::Grey, 8, false, {}, {}, {0, 77}}, {0, 0, 0, 255, 77, 77, 77, 255}},
        {"grey_alpha", {1, 1, Colour::GreyAlpha, 8, false, {}, {}, {77, 64}}, {77, 77, 77, 64}},
        {"grey_1_bit", {3, 1, Colour::Grey, 1, false, {}, {}, {1, 0, 1}},
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey_transparent_colour", {2, 1, Colour::Grey, 8, false, {}, {77}, {77, 78}}, {77, 77, 77, 0, 78, 78, 78, 255}},
        {"rgb_transparent_colour", {2, 1, Colour::Rgb, 8, false, {}, {1, 2, 3}, {1, 2, 3, 1, 2, 4}},
         {1, 2, 3, 0, 1, 2, 4, 255}},
        {"palette_4_bit_with_alpha", {3, 1, Colour::Palette, 4, false, {10, 20, 30, 40, 50, 60}, {128}, {0, 1, 0}},
         {10, 20, 30, 128, 40, 50, 60, 255, 10, 20, 30, 128}},
        {"rgb_16_bit", {1, 1, Colour::Rgb, 16, false, {}, {}, {65535, 0, 0x8080}}, {255, 0, 128, 255}},
        {"rgba_16_bit", {1, 1, Colour::Rgba, 16, false, {}, {}, {0x8080, 0x8080, 0, 0x8080}}, {128, 128, 0, 128}},
        {"rgba_interlaced", {3, 2, Colour::Rgba, 8, true, {}, {}, three_by_two}, three_by_two_rgba},
    };
}

TEST(PngImage, DecodesEachColourModelToStraightRgbaTopRowFirst) {
    for (const DecodeCase& c : decode_cases()) {
        SCOPED_TRACE(c.name);
        const auto image = clipboard::decode_png(png_fixtures::write_png(c.spec));
        // Ends the whole test on a failed decode, so the lines below never dereference an empty
        // result; later cases then do not run.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.spec.width);
        EXPECT_EQ(image->height, c.spec.height);
        EXPECT_EQ(image->rgba, c.rgba);
    }
}

TEST(PngImage, TheExportEncodersFileDecodesToExactlyTheStraightPixels) {
    // Every straight (colour, alpha) pair, colour on red and its complement
    // on green, so no premultiplied step could pass unnoticed.
    Bytes pixels;
    // Each alpha fills one row of 256 colours, which makes the image 256 x 256. Row 3, column 5
    // holds 5, 250, 6, 3. Row 0 has full colours under zero alpha, which would be lost by any
    // multiplication.
    for (int alpha = 0; alpha < 256; ++alpha) {
        for (int colour = 0; colour < 256; ++colour) {
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(255 - colour),
                                         static_cast<std::uint8_t>(colour ^ alpha), static_cast<std::uint8_t>(alpha)});
        }
    }
    const auto image = clipboard::decode_png(codecs::encode_png(pixels, 256, 256));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 256u);
    EXPECT_EQ(image->height, 256u);
    // Compared as a plain bool, so a mismatch does not say which pixel differs.
    EXPECT_TRUE(image->rgba == pixels);
}

TEST(PngImage, RefusesBrokenOrEmptyFiles) {
    const Bytes whole = png_fixtures::write_png({64, 64, Colour::Rgb, 8, false, {}, {}, {}});
    Bytes bad_crc = whole;
    // From the end come 12 bytes of IEND and 4 of the IDAT CRC, so this hits the first byte of the
    // zlib stream's four-byte checksum. The compressed pixels before it are intact, and only the
    // checksums reveal the damage.
    bad_crc[bad_crc.size() - 20] ^= 0xff;  // inside the image data
    // Cutting 30 bytes removes IEND, the IDAT CRC and the 14 bytes before them. The zero by zero
    // file has correct CRCs, so a checksum mismatch cannot be the reason it is refused.
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"not a png", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
        {"signature only", Bytes(whole.begin(), whole.begin() + 8)},
        {"cut in the image data", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 30))},
        {"damaged image data", bad_crc},
        {"zero by zero", png_fixtures::declared_rgba_png(0, 0, 16)},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(clipboard::decode_png(file));
    }
}

TEST(PngImage, DeclaredSizesBeyondTheLimitOrTheDataAreRefusedWithoutAllocatingThem) {
    // 100000 x 100000 is past the pixel limit; 4000 x 4000 is within it but
    // its 64 stored bytes cannot inflate to it.
    for (const auto& [width, height] : {std::pair{100000u, 100000u}, std::pair{4000u, 4000u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Bytes file = png_fixtures::declared_rgba_png(width, height, 64);
        // Reset after the fixture is built, so that the bound concerns the decode alone. It is 1
        // MiB, while the output for 4000 x 4000 would take 64,000,000 bytes.
        allocation_probe::reset();
        EXPECT_FALSE(clipboard::decode_png(file));
        EXPECT_LT(allocation_probe::largest(), std::size_t{1} << 20);
    }
}

TEST(PngImage, PixelLimitIsEightThousandSquare) {
    // Exactly 64,000,000 pixels, which must still be accepted. With no samples given, all of them
    // are black.
    PngSpec at_limit{8000, 8000, Colour::Grey, 8, false, {}, {}, {}};
    const auto accepted = clipboard::decode_png(png_fixtures::write_png(at_limit));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->rgba.size(), std::size_t{8000} * 8000 * 4);
    // The last byte is the alpha of the last pixel. Opaque grey makes it 255, whereas a
    // zero-filled buffer that was not decoded to its end would hold 0.
    EXPECT_EQ(accepted->rgba[accepted->rgba.size() - 1], 255);

    PngSpec over_limit = at_limit;
    // One more column adds 8000 pixels. The file is otherwise complete and well formed, so nothing
    // but its size can cause the refusal.
    over_limit.width = 8001;
    const Bytes file = png_fixtures::write_png(over_limit);
    allocation_probe::reset();
    EXPECT_FALSE(clipboard::decode_png(file));
    EXPECT_LT(allocation_probe::largest(), std::size_t{1} << 20);
}

}  // namespace
