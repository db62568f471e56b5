// The clipboard's TIFF reader over files libtiff wrote.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clipboard/tiff_image.hpp"
#include "allocation_probe.hpp"
#include "tiff_fixtures.hpp"

namespace {

using tiff_fixtures::Alpha;
using tiff_fixtures::TiffSpec;
using Bytes = std::vector<std::uint8_t>;

// Presents the fixture's chars as the bytes decode_tiff takes, with an explicit length because
// TIFF data contains NULs.
std::optional<clipboard::RgbaImage> decode(const std::string& file) {
    return clipboard::decode_tiff({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
}

// Pairs a file description with its expected pixels; name identifies the case in a failure
// message.
struct DecodeCase {
    const char* name;
    TiffSpec spec;
    Bytes rgba;  // expected straight RGBA, top row first
};

// The spec braces follow TiffSpec's order: width, height, bits, colour samples, alpha,
// orientation, compression, samples. In the premultiplied case 64 x 255 / 128 = 127.5 is expected
// as 128, and 32 gives 63.75, so 64. The 16-bit 0x8080 is 128 x 257 and becomes 128.
std::vector<DecodeCase> decode_cases() {
    // Rows as the eye sees them: red, green / blue, white.
    const Bytes quadrants = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return {
        {"rgb", {2, 1, 8, 3, Alpha::None, 1, 1, {10, 20, 30, 200, 100, 50}}, {10, 20, 30, 255, 200, 100, 50, 255}},
        {"rgb_lzw", {2, 1, 8, 3, Alpha::None, 1, 5, {10, 20, 30, 200, 100, 50}}, {10, 20, 30, 255, 200, 100, 50, 255}},
        // A semi-transparent pixel keeps its exact straight colour.
        {"rgba_straight", {2, 1, 8, 3, Alpha::Straight, 1, 1, {200, 101, 51, 128, 7, 9, 3, 1}},
         {200, 101, 51, 128, 7, 9, 3, 1}},
        {"rgba_premultiplied", {1, 1, 8, 3, Alpha::Premultiplied, 1, 1, {64, 32, 0, 128}}, {128, 64, 0, 128}},
        {"grey", {2, 1, 8, 1, Alpha::None, 1, 1, {0, 77}}, {0, 0, 0, 255, 77, 77, 77, 255}},
        {"grey_alpha", {1, 1, 8, 1, Alpha::Straight, 1, 1, {77, 64}}, {77, 77, 77, 64}},
        {"rgb_16_bit", {1, 1, 16, 3, Alpha::None, 1, 1, {65535, 0, 0x8080}}, {255, 0, 128, 255}},
        {"rgba_16_bit", {1, 1, 16, 3, Alpha::Straight, 1, 1, {0x8080, 0x8080, 0, 0x8080}}, {128, 128, 0, 128}},
        {"orientation_top_left", {2, 2, 8, 3, Alpha::None, 1, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
         quadrants},
        // Stored bottom row first: the reader still answers the top row first.
        {"orientation_bottom_left", {2, 2, 8, 3, Alpha::None, 4, 1, {0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0}},
         quadrants},
    };
}

TEST(TiffImage, DecodesEachColourModelToStraightRgbaTopRowFirst) {
    for (const DecodeCase& c : decode_cases()) {
        SCOPED_TRACE(c.name);
        const auto image = decode(tiff_fixtures::write_tiff(c.spec));
        // Stops the test here if nothing was decoded, as the checks below dereference the result.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.spec.width);
        EXPECT_EQ(image->height, c.spec.height);
        EXPECT_EQ(image->rgba, c.rgba);
    }
}

TEST(TiffImage, RefusesBrokenOrEmptyFiles) {
    // Uncompressed, so the pixels alone take 64 x 64 x 3 = 12288 bytes.
    TiffSpec big{64, 64, 8, 3, Alpha::None, 1, 1, {}};
    const std::string whole = tiff_fixtures::write_tiff(big);
    // The first 8 bytes hold an offset to a directory that is then cut off, and half the file ends
    // within the pixel bytes. The zero-sized files have a complete directory, so there the
    // dimensions are what must be refused; the second has only its height at zero.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"not a tiff", "PNG is not TIFF at all"},
        {"header only", whole.substr(0, 8)},
        {"truncated pixels", whole.substr(0, whole.size() / 2)},
        {"zero by zero", tiff_fixtures::declared_grey_tiff(0, 0, 0)},
        {"zero height", tiff_fixtures::declared_grey_tiff(5, 0, 0)},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decode(file));
    }
}

TEST(TiffImage, DeclaredSizesBeyondTheLimitOrTheDataAreRefusedWithoutAllocatingThem) {
    // 100000 x 100000 is past the pixel limit; 4000 x 4000 is within it but
    // its 16 stored bytes cannot hold it.
    for (const auto& [width, height] : {std::pair{100000u, 100000u}, std::pair{4000u, 4000u}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::string file = tiff_fixtures::declared_grey_tiff(width, height, 16);
        // Placed between building the file and decoding it, so the fixture's memory does not
        // count. At 4000 x 4000 the one strip would need 16,000,000 bytes and the RGBA output
        // 64,000,000, both far above the 1 MiB bound.
        allocation_probe::reset();
        EXPECT_FALSE(decode(file));
        EXPECT_LT(allocation_probe::largest(), std::size_t{1} << 20);
    }
}

TEST(TiffImage, PixelLimitIsEightThousandSquare) {
    // Deflate keeps the 64-megapixel fixtures small.
    TiffSpec at_limit{8000, 8000, 8, 1, Alpha::None, 1, 8, {}};
    const auto accepted = decode(tiff_fixtures::write_tiff(at_limit));
    ASSERT_TRUE(accepted);
    // Four bytes for each of 64,000,000 pixels, 256,000,000 in all.
    EXPECT_EQ(accepted->rgba.size(), std::size_t{8000} * 8000 * 4);
    // The final pixel's alpha, 255 because the image has none of its own; it shows that the output
    // was filled to the end.
    EXPECT_EQ(accepted->rgba[accepted->rgba.size() - 1], 255);

    TiffSpec over_limit = at_limit;
    // 8001 x 8000 is 64,008,000 pixels, one column too many in a file that is complete in every
    // other way.
    over_limit.width = 8001;
    const std::string file = tiff_fixtures::write_tiff(over_limit);
    allocation_probe::reset();
    EXPECT_FALSE(decode(file));
    EXPECT_LT(allocation_probe::largest(), std::size_t{1} << 20);
}

}  // namespace
