// The PNG encoder, read back by libpng's own decoder.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "codecs/image_size.hpp"
#include "codecs/png_encoder.hpp"
#include "decoders.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte is its pixel's column plus 0 to 8 of noise, wrapped at 256. The seed fixes the
// sequence, so a failure can be repeated.
Bytes noisy(std::uint32_t width, std::uint32_t height, unsigned seed) {
    std::mt19937 random(seed);
    Bytes pixels(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i / 4 % width) + random() % 9);
    return pixels;
}

TEST(PngEncoder, DecodesToTheSamePixels) {
    struct Size { std::uint32_t width, height; };
    // 1 pixel, single rows and columns, and one large enough that its image
    // data is deflated in several chunks.
    for (const Size size : {Size{1, 1}, Size{1, 37}, Size{37, 1}, Size{257, 129}, Size{700, 500}}) {
        const Bytes pixels = noisy(size.width, size.height, size.width);
        const Bytes file = codecs::encode_png(pixels, size.width, size.height);
        const auto decoded = codecs_test::decode_png(file);
        ASSERT_EQ(decoded.error, "") << size.width << " × " << size.height;
        EXPECT_EQ(decoded.width, size.width);
        EXPECT_EQ(decoded.height, size.height);
        EXPECT_EQ(decoded.pixels, pixels) << size.width << " × " << size.height;
    }
}

TEST(PngEncoder, TransparentColoursSurvive) {
    // Four RGBA pixels with alpha 0, 1, 128 and 255. The colour bytes must come back as given,
    // whatever the alpha beside them.
    const Bytes pixels = {0, 0, 0, 0, 255, 0, 0, 1, 12, 34, 56, 128, 255, 255, 255, 255};
    const auto decoded = codecs_test::decode_png(codecs::encode_png(pixels, 2, 2));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.pixels, pixels);
}

TEST(PngEncoder, EachRowGetsTheFilterLibpngWouldChoose) {
    constexpr std::uint32_t WIDTH = 16;
    Bytes rows(WIDTH * 4 * 4);
    // k counts bytes, not pixels, and the returned reference lets the loops below write through
    // it.
    const auto at = [&](std::uint32_t y, std::uint32_t k) -> std::uint8_t& { return rows[y * WIDTH * 4 + k]; };
    for (std::uint32_t k = 0; k < WIDTH * 4; ++k) {
        // Unfiltered, the row sums to 8 * 4 * 4 = 128, while Sub gives 15 * 4 * 4 = 240. Up ties
        // with None because the row above the first counts as zeros, so the tie must go to the
        // lower filter number.
        at(0, k) = (k / 4) % 2 ? 4 : 0;  // small values that no predictor shrinks: None
        // Paeth also predicts this row exactly, so again the lower number, Up, has to win the tie.
        at(1, k) = at(0, k);             // the row above again: Up
        // Sub leaves 10 in the first pixel's bytes and 3 in the others: 4 * 10 + 60 * 3 = 220.
        at(2, k) = static_cast<std::uint8_t>(10 + 3 * (k / 4));  // a steady ramp: Sub
    }
    // This needs a loop of its own, left to right, because each byte depends on the finished row 2
    // and on the byte four places earlier. The first pixel is (0 + 10) >> 1 = 5, the second (5 +
    // 13) >> 1 = 9, and Average leaves only zeros.
    for (std::uint32_t k = 0; k < WIDTH * 4; ++k) {
        // Exactly the mean of left and above: Average.
        at(3, k) = static_cast<std::uint8_t>(((k >= 4 ? at(3, k - 4) : 0) + at(2, k)) >> 1);
    }
    const Bytes file = codecs::encode_png(rows, WIDTH, 4);
    // By PNG's numbers: 0 None, 2 Up, 1 Sub, 3 Average.
    EXPECT_EQ(codecs_test::png_row_filters(file, WIDTH, 4), (Bytes{0, 2, 1, 3}));
    EXPECT_EQ(codecs_test::decode_png(file).pixels, rows);
}

// libpng itself, at its default settings, for the filters it chooses.
Bytes libpng_file(const Bytes& rgba, std::uint32_t width, std::uint32_t height) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The vector's address travels as the I/O pointer and the callback appends each piece to it.
    // The flush callback has nothing to do.
    png_set_write_fn(
        png, &file,
        [](png_structp p, png_bytep data, png_size_t n) { static_cast<Bytes*>(png_get_io_ptr(p))->insert(static_cast<Bytes*>(png_get_io_ptr(p))->end(), data, data + n); },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The header chunks must be written before the first row, and png_write_end only after the
    // last.
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, rgba.data() + std::size_t{y} * width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

TEST(PngEncoder, RowsGetTheFiltersLibpngChoosesForThem) {
    // Bands of noise, ramps, flat colour, repeated rows and soft shading,
    // so that every filter wins somewhere.
    constexpr std::uint32_t WIDTH = 96;
    constexpr std::uint32_t HEIGHT = 200;
    std::mt19937 random(11);
    Bytes pixels(std::size_t{WIDTH} * HEIGHT * 4);
    for (std::uint32_t y = 0; y < HEIGHT; ++y) {
        for (std::uint32_t x = 0; x < WIDTH; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t{y} * WIDTH + x) * 4;
            for (int c = 0; c < 4; ++c) {
                const unsigned noise = random() % 256;
                unsigned value = 0;
                // Each kind fills eight rows and the six repeat every 48, so 200 rows hold four
                // full rounds and one more band of noise.
                switch ((y / 8) % 6) {
                    case 0: value = noise; break;
                    case 1: value = x * 3 + c * 40 + noise % 3; break;
                    case 2: value = 200 + noise % 2; break;
                    case 3: value = y * 5 + c + noise % 4; break;
                    case 4: value = (x * y) / 7 + c * 11 + noise % 6; break;
                    case 5: value = (x / 4 + y / 3) * 9 + noise % 40; break;
                }
                p[c] = static_cast<std::uint8_t>(value);
            }
        }
    }
    const Bytes ours = codecs::encode_png(pixels, WIDTH, HEIGHT);
    const Bytes filters = codecs_test::png_row_filters(ours, WIDTH, HEIGHT);
    // Only the filter bytes are compared, since the deflated data may differ between two valid
    // encoders.
    EXPECT_EQ(filters, codecs_test::png_row_filters(libpng_file(pixels, WIDTH, HEIGHT), WIDTH, HEIGHT));
    // Matching libpng would prove little if some filter never came up, so each of the five must
    // have won at least one row.
    for (std::uint8_t type = 0; type < 5; ++type) {
        EXPECT_NE(std::count(filters.begin(), filters.end(), type), 0) << "no row took filter " << int(type);
    }
    EXPECT_EQ(codecs_test::decode_png(ours).pixels, pixels);
}

TEST(PngEncoder, RefusesAnImageWithoutPixelsOrWithTheWrongNumber) {
    EXPECT_THROW(codecs::encode_png({}, 0, 0), std::invalid_argument);
    // An empty buffer is the right size for 0 × 5, so it is the zero side that is refused here.
    EXPECT_THROW(codecs::encode_png({}, 0, 5), std::invalid_argument);
    // 12 bytes are three pixels, while 2 × 2 needs 16 bytes.
    const Bytes three(12, 0);
    EXPECT_THROW(codecs::encode_png(three, 2, 2), std::invalid_argument);
    // If nothing were thrown this block would pass silently; the expectation above covers that,
    // and this one checks only the text.
    try {
        codecs::encode_png(three, 2, 2);
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), codecs::BAD_IMAGE_TEXT);
    }
}

}  // namespace
