// The JPEG encoder: the web view's settings (baseline, 4:2:0, libjpeg's
// quality tables) and white behind transparency, read by libjpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

#include "codecs/flat_pixels.hpp"
#include "codecs/jpeg_encoder.hpp"
#include "decoders.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The marker segments before the scan: marker byte to its payload.
std::vector<std::pair<std::uint8_t, Bytes>> segments(const Bytes& file) {
    std::vector<std::pair<std::uint8_t, Bytes>> found;
    // Offset 2 skips the start-of-image marker, which has no length field. The walk ends when
    // fewer than four bytes remain or when the byte at a segment boundary is not 0xff.
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xff;) {
        const std::uint8_t marker = file[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker's. A table
        // segment of length 67 thus has 65 payload bytes, from at + 4, and the next marker is 69
        // bytes on.
        const std::size_t length = (std::size_t{file[at + 2]} << 8) | file[at + 3];
        found.emplace_back(marker, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                         file.begin() + static_cast<std::ptrdiff_t>(at + 2 + length)));
        // Entropy-coded data without a length follows the scan header, so the walk cannot go past
        // it. The scan header itself is still in the list.
        if (marker == 0xda) break;
        at += 2 + length;
    }
    return found;
}

// RGBA with red rising by column and green by row. At 64 × 48 neither wraps: the last column gives
// 63 * 4 = 252 and the last row 47 * 4 = 188.
Bytes gradient(std::uint32_t width, std::uint32_t height, std::uint8_t alpha) {
    Bytes pixels(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t{y} * width + x) * 4;
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = 90;
            p[3] = alpha;
        }
    }
    return pixels;
}

TEST(JpegEncoder, BaselineAt420WithTheQualitysTables) {
    // The first luma step in libjpeg's base table is 16. Quality 50 scales by 100 % and keeps it,
    // 92 scales by 200 - 2 * 92 = 16 %, so (16 * 16 + 50) / 100 = 3, and 100 scales to 0, which is
    // raised to 1.
    struct Case { int quality; std::uint8_t first_luma_step; };
    for (const Case c : {Case{92, 3}, Case{50, 16}, Case{100, 1}}) {
        const Bytes file = codecs::encode_jpeg(gradient(64, 48, 255), 64, 48, c.quality);
        bool baseline = false;
        for (const auto& [marker, payload] : segments(file)) {
            if (marker == 0xc0) {
                baseline = true;
                // Six bytes hold the precision, height, width and component count, then each of
                // three components takes id, sampling and table number. That puts the sampling
                // bytes at 7, 10 and 13, and the assertion keeps those reads inside the payload.
                ASSERT_EQ(payload.size(), 6u + 9u);
                EXPECT_EQ((payload[1] << 8) | payload[2], 48);  // height
                EXPECT_EQ((payload[3] << 8) | payload[4], 64);  // width
                EXPECT_EQ(payload[7], 0x22) << "luma 2 × 2";
                EXPECT_EQ(payload[10], 0x11) << "Cb 1 × 1";
                EXPECT_EQ(payload[13], 0x11) << "Cr 1 × 1";
            }
            // A first payload byte of 0 means 8-bit entries for table 0, the one libjpeg uses for
            // luma. The byte after it is the step of the DC coefficient.
            if (marker == 0xdb && payload[0] == 0) {
                EXPECT_EQ(payload[1], c.first_luma_step) << "quality " << c.quality;
            }
        }
        // A progressive file has another frame marker, so none of the frame checks above would
        // run. This flag makes that case fail.
        EXPECT_TRUE(baseline) << "quality " << c.quality;
        const auto decoded = codecs_test::decode_jpeg(file);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.width, 64u);
        EXPECT_EQ(decoded.height, 48u);
    }
}

TEST(JpegEncoder, TransparencyIsComposedOverWhite) {
    // Left half transparent, right half red at alpha 128.
    Bytes pixels(32 * 16 * 4, 0);
    // i moves a pixel at a time and (i / 4) % 32 is the column. The left half stays 0, 0, 0, 0,
    // which would decode as black if the encoder simply dropped alpha.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        if ((i / 4) % 32 >= 16) {
            pixels[i] = 255;
            pixels[i + 3] = 128;
        }
    }
    const auto decoded = codecs_test::decode_jpeg(codecs::encode_jpeg(pixels, 32, 16, 92));
    ASSERT_EQ(decoded.error, "");
    // The decoded pixels are packed RGB, three bytes each with no padding between rows.
    const auto pixel = [&](std::uint32_t x, std::uint32_t y) { return decoded.pixels.data() + (std::size_t{y} * 32 + x) * 3; };
    // Columns 3 and 28 are well away from the edge at column 16, where chroma upsampling may mix
    // the halves. The tolerance allows for the lossy coding.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel(3, 8)[c], 255, 2) << "channel " << c;
    // Red 255 at alpha 128 over white: 128 + 127 = 255, 0 + 127 = 127.
    EXPECT_NEAR(pixel(28, 8)[0], 255, 3);
    EXPECT_NEAR(pixel(28, 8)[1], 127, 3);
    EXPECT_NEAR(pixel(28, 8)[2], 127, 3);
}

TEST(JpegEncoder, Refusals) {
    const Bytes one(4, 255);
    // Quality runs from 0 to 100 with both ends included: 101 and -1 throw here, while the last
    // line of the test accepts 0.
    EXPECT_THROW(codecs::encode_jpeg(one, 1, 1, 101), std::invalid_argument);
    EXPECT_THROW(codecs::encode_jpeg(one, 1, 1, -1), std::invalid_argument);
    EXPECT_THROW(codecs::encode_jpeg({}, 0, 0, 92), std::invalid_argument);
    // The buffer matches 65536 × 1, so only the width can be the reason to refuse. It is one more
    // than the 16-bit width field of a JPEG frame can hold.
    const Bytes wide(65536 * 4, 255);
    EXPECT_THROW(codecs::encode_jpeg(wide, 65536, 1, 92), std::invalid_argument);
    EXPECT_NO_THROW(codecs::encode_jpeg(one, 1, 1, 0));
}

}  // namespace

namespace {

// libjpeg on its own, one pass, the same settings, RGB in.
Bytes single_pass(const Bytes& rgba, std::uint32_t width, std::uint32_t height, int quality) {
    Bytes rgb;
    // Alpha is dropped, not composed, so the result is comparable with encode_jpeg only for opaque
    // pixels.
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself. out and size are final only after
    // jpeg_finish_compress, and the memory belongs to the caller.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so the input fields come first. They also choose
    // 4:2:0 sampling and a quality of their own, so jpeg_set_quality must come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is both the loop counter and the index of
    // the row to pass.
    while (info.next_scanline < height) {
        JSAMPROW row = rgb.data() + std::size_t{info.next_scanline} * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer, so it can still
    // be copied here and is then freed by hand.
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

TEST(JpegEncoder, StripsJoinedByRestartMarkersDecodeAsOnePass) {
    // Tall enough for many strips (restart markers wrap past RST7), and a
    // height and width that are no multiple of 16.
    const std::uint32_t width = 100;
    const std::uint32_t height = 1000;
    Bytes pixels(std::size_t{width} * height * 4);
    // A multiplicative hash gives the same noise on every run. Every fourth byte is forced to 255
    // because single_pass ignores alpha.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const Bytes ours = codecs::encode_jpeg(pixels, width, height, 92);
    std::size_t restarts = 0;
    // Inside the scan a data byte of 0xff is followed by a stuffed 0x00, so 0xff with 0xd0 to 0xd7
    // there is a restart marker. Each match adds 1.
    for (std::size_t i = 0; i + 1 < ours.size(); ++i) restarts += ours[i] == 0xff && ours[i + 1] >= 0xd0 && ours[i + 1] <= 0xd7;
    // The markers are numbered 0 to 7 in turn, so more than eight prove that the numbering
    // wrapped.
    EXPECT_GT(restarts, 8u);
    const auto decoded = codecs_test::decode_jpeg(ours);
    ASSERT_EQ(decoded.error, "");
    const auto reference = codecs_test::decode_jpeg(single_pass(pixels, width, height, 92));
    ASSERT_EQ(reference.error, "");
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    // Pixels are compared, not files: restart markers change the bytes of the scan but must not
    // change a coefficient.
    EXPECT_TRUE(decoded.pixels == reference.pixels) << "the joined strips decode to other pixels than one pass";
}

}  // namespace

namespace {

// libjpeg's own arithmetic for 4:2:0 from RGB (jccolor.c, jcsample.c),
// written out: the planes the page's GPU is to make, in their three parts.
codecs::JpegPlanes planes_of(const Bytes& rgb_over_white, std::uint32_t width, std::uint32_t height, Bytes& bytes) {
    // Coordinates past the right or bottom edge are clamped, which repeats the last column and row
    // as libjpeg does when it fills up a block.
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::uint8_t* p = rgb_over_white.data() + (std::size_t{std::min(y, height - 1)} * width + std::min(x, width - 1)) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Fixed point with 16 fraction bits. The weights add up to 65536, so white gives exactly 255,
    // and 32768 rounds to nearest.
    const auto y_of = [](std::array<int, 3> c) { return (19595 * c[0] + 38470 * c[1] + 7471 * c[2] + 32768) >> 16; };
    // The weights cancel for grey, which gives 128. The rounding term is 32767 because pure blue
    // then gives 16777215 >> 16 = 255; one more would give 256 and wrap to 0 in a byte.
    const auto cb_of = [](std::array<int, 3> c) { return (-11059 * c[0] - 21709 * c[1] + 32768 * c[2] + (128 << 16) + 32767) >> 16; };
    const auto cr_of = [](std::array<int, 3> c) { return (32768 * c[0] - 27439 * c[1] - 5329 * c[2] + (128 << 16) + 32767) >> 16; };
    const std::uint32_t row_bytes = codecs::jpeg_plane_row_bytes(width);
    const std::uint32_t rows = codecs::jpeg_plane_rows(height);
    bytes.clear();
    // Luma is stored as all even rows, then all odd rows. Each half is as large as the interleaved
    // chroma, which is what makes three equal parts.
    for (const std::uint32_t parity : {0u, 1u}) {
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::uint32_t x = 0; x < row_bytes; ++x) bytes.push_back(static_cast<std::uint8_t>(y_of(at(x, 2 * r + parity))));
        }
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < row_bytes / 2; ++j) {
            // The rounding bias alternates 1, 2 by column so that halves do not all round the same
            // way. Four samples adding up to 402 give 403 >> 2 = 100 in an even column and 404 >>
            // 2 = 101 in an odd one.
            const int bias = j % 2 ? 2 : 1;
            int cb = bias;
            int cr = bias;
            for (const auto& [dx, dy] : {std::pair{0u, 0u}, {1u, 0u}, {0u, 1u}, {1u, 1u}}) {
                cb += cb_of(at(2 * j + dx, 2 * i + dy));
                cr += cr_of(at(2 * j + dx, 2 * i + dy));
            }
            bytes.push_back(static_cast<std::uint8_t>(cb >> 2));
            bytes.push_back(static_cast<std::uint8_t>(cr >> 2));
        }
    }
    const std::span<const std::uint8_t> all(bytes);
    // The parts are spans over the caller's bytes, so that vector must stay alive and unchanged
    // while the planes are in use.
    const std::size_t plane = codecs::jpeg_plane_bytes(width, height);
    return {width, height, all.first(plane), all.subspan(plane, plane), all.subspan(2 * plane)};
}

TEST(JpegEncoder, PlanesMadeAsLibjpegMakesThemGiveTheSameFile) {
    struct Size { std::uint32_t width, height; };
    // The sizes cover a single pixel, odd sides, an exact 16 × 16 block, one column past a block
    // edge and an image tall enough for many strips.
    for (const Size size : {Size{1, 1}, Size{2, 3}, Size{16, 16}, Size{37, 23}, Size{33, 2}, Size{100, 1000}}) {
        Bytes rgba(std::size_t{size.width} * size.height * 4);
        for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 11);
        // What encode_jpeg composes over white, for the reference planes.
        Bytes rgb;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // Alpha is noise here too, so the reference planes need the same composing over white
            // that encode_jpeg does.
            for (int c = 0; c < 3; ++c) rgb.push_back(codecs::over_white_channel(rgba[i + c], rgba[i + 3]));
        }
        Bytes bytes;
        const auto planes = planes_of(rgb, size.width, size.height, bytes);
        EXPECT_EQ(bytes.size(), 3 * codecs::jpeg_plane_bytes(size.width, size.height));
        const Bytes from_planes = codecs::encode_jpeg_planes(planes, 92);
        // The files must match byte for byte, so the headers, tables and restart markers have to
        // agree as well as the samples.
        EXPECT_TRUE(from_planes == codecs::encode_jpeg(rgba, size.width, size.height, 92)) << size.width << " × " << size.height;
        EXPECT_EQ(codecs_test::decode_jpeg(from_planes).error, "");
    }
}

TEST(JpegEncoder, PlanesInBandsDecodeAsTheWholePlanes) {
    const std::uint32_t width = 70;
    const std::uint32_t height = 1001;
    const std::size_t plane = codecs::jpeg_plane_bytes(width, height);
    const std::size_t row = codecs::jpeg_plane_row_bytes(width);
    Bytes whole(3 * plane);
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const std::span<const std::uint8_t> all(whole);
    const auto expected = codecs_test::decode_jpeg(codecs::encode_jpeg_planes(
        {width, height, all.first(plane), all.subspan(plane, plane), all.subspan(2 * plane)}, 92));
    ASSERT_EQ(expected.error, "");
    // One MCU row a band, a few, and bands of several strips each.
    for (const std::uint32_t band_rows : {16u, 48u, 512u, 1008u}) {
        std::vector<std::uint32_t> asked;
        Bytes band;
        const Bytes file = codecs::encode_jpeg_plane_bands(width, height, band_rows, 92, [&](std::uint32_t b) {
            asked.push_back(b);
            // The last band may be shorter. With 16 rows a band, band 62 starts at row 992 and has
            // 1001 - 992 = 9 rows.
            const std::uint32_t rows = std::min(band_rows, height - b * band_rows);
            const std::size_t size = codecs::jpeg_plane_bytes(width, rows);
            // The same buffer is refilled for each band, so the planes handed out for one band are
            // valid only until the next one is asked for.
            band.clear();
            for (std::size_t p = 0; p < 3; ++p) {
                // A plane row stands for two image rows, hence the division by 2. With 48 rows a
                // band, band 1 starts at plane row 24 in each of the three parts.
                const auto from = whole.begin() + static_cast<std::ptrdiff_t>(p * plane + b * band_rows / 2 * row);
                band.insert(band.end(), from, from + static_cast<std::ptrdiff_t>(size));
            }
            const std::span<const std::uint8_t> parts(band);
            return codecs::JpegPlanes{width, rows, parts.first(size), parts.subspan(size, size), parts.subspan(2 * size)};
        });
        // Rounded up: 63, 21, 2 and 1 calls for the four band heights.
        EXPECT_EQ(asked.size(), (height + band_rows - 1) / band_rows);
        EXPECT_TRUE(std::is_sorted(asked.begin(), asked.end()));
        const auto decoded = codecs_test::decode_jpeg(file);
        ASSERT_EQ(decoded.error, "") << band_rows;
        EXPECT_TRUE(decoded.pixels == expected.pixels) << "bands of " << band_rows << " rows";
    }
    const auto none = [](std::uint32_t) -> codecs::JpegPlanes { throw std::runtime_error("no band"); };
    // The callback would throw runtime_error, so invalid_argument shows that 24, no multiple of
    // 16, is refused before any band is asked for. The next line shows that the callback's own
    // exception reaches the caller.
    EXPECT_THROW(codecs::encode_jpeg_plane_bands(width, height, 24, 92, none), std::invalid_argument);
    EXPECT_THROW(codecs::encode_jpeg_plane_bands(width, height, 16, 92, none), std::runtime_error);
    // A band of another size than its rows.
    EXPECT_THROW(codecs::encode_jpeg_plane_bands(width, height, 16, 92,
                                                 [&](std::uint32_t) { return codecs::JpegPlanes{width, 16, all, all, all}; }),
                 std::invalid_argument);
}

TEST(JpegEncoder, PlanesOfTheWrongSizeAreRefused) {
    // 2 × 2: each plane one row of 16 bytes.
    const Bytes plane(16);
    const Bytes short_plane(15);
    EXPECT_NO_THROW(codecs::encode_jpeg_planes({2, 2, plane, plane, plane}, 92));
    // A third image row needs a second plane row, and a 17th column needs a longer one, so 16
    // bytes no longer fit either size.
    EXPECT_THROW(codecs::encode_jpeg_planes({2, 3, plane, plane, plane}, 92), std::invalid_argument);
    EXPECT_THROW(codecs::encode_jpeg_planes({17, 2, plane, plane, plane}, 92), std::invalid_argument);
    EXPECT_THROW(codecs::encode_jpeg_planes({2, 2, plane, short_plane, plane}, 92), std::invalid_argument);
    EXPECT_THROW(codecs::encode_jpeg_planes({0, 0, {}, {}, {}}, 92), std::invalid_argument);
    EXPECT_THROW(codecs::encode_jpeg_planes({2, 2, plane, plane, plane}, 101), std::invalid_argument);
}

}  // namespace
