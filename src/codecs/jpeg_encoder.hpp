// JPEG files with libjpeg-turbo at the web view's settings: baseline, 4:2:0
// chroma subsampling, libjpeg's quality scale, the standard Huffman tables.
// Strips of whole MCU rows are encoded on every core and joined with
// restart markers between them, which decodes to exactly the pixels of a
// single pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace codecs {

inline constexpr const char* BAD_PLANES_TEXT = "The JPEG samples do not match the image's size.";

// From straight RGBA, top row first, composed over opaque white as the web
// view's canvas composes white behind it (over_white_channel). quality is
// libjpeg's 0 to 100 (0 counts as 1; the web view's 0.92 is 92). Throws
// std::invalid_argument (BAD_IMAGE_TEXT, a quality outside 0 to 100, or a
// side above 65,535, which JPEG cannot store) and std::bad_alloc.
std::vector<std::uint8_t> encode_jpeg(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                      std::uint32_t height, int quality);

// The samples libjpeg itself makes from RGB for 4:2:0, made elsewhere (by
// the page's GPU): Y, Cb and Cr with libjpeg's fixed-point formulas, and
// each chroma sample the mean of a 2 × 2 block (right and bottom edges
// repeating the last pixel) plus libjpeg's alternating bias of 1 and 2,
// shifted right by 2. Three planes of jpeg_plane_rows(height) rows of
// jpeg_plane_row_bytes(width) bytes, rows top first, columns past the image
// repeating its last one:
//   even_luma: the Y samples of image rows 0, 2, 4, ...
//   odd_luma:  those of rows 1, 3, 5, ... (past the bottom, the last row)
//   chroma:    the (Cb, Cr) pairs of each chroma row
struct JpegPlanes {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> even_luma;
    std::span<const std::uint8_t> odd_luma;
    std::span<const std::uint8_t> chroma;
};

// Whole MCUs of 16 pixels: 16 Y samples, or 8 (Cb, Cr) pairs, each.
constexpr std::uint32_t jpeg_plane_row_bytes(std::uint32_t width) { return (width + 15) / 16 * 16; }
constexpr std::uint32_t jpeg_plane_rows(std::uint32_t height) { return (height + 1) / 2; }
// One plane; the three lie one after another, in the order above.
std::size_t jpeg_plane_bytes(std::uint32_t width, std::uint32_t height);

// The same file as encode_jpeg makes from the RGB the planes came from.
// Throws std::invalid_argument (BAD_PLANES_TEXT, or as encode_jpeg) and
// std::bad_alloc.
std::vector<std::uint8_t> encode_jpeg_planes(const JpegPlanes& planes, int quality);

// The planes of a width × height image in bands of band_rows rows (a
// multiple of 16; the last band the rest), each band encoded as soon as
// band_of(band) answers its planes, whose height is the band's rows: they
// may still be on their way while the first bands are encoded. A band's
// planes need stay valid only until the next call; whatever band_of
// throws passes through. The file decodes to the same pixels as
// encode_jpeg_planes's; throws as that does.
std::vector<std::uint8_t> encode_jpeg_plane_bands(std::uint32_t width, std::uint32_t height, std::uint32_t band_rows,
                                                  int quality,
                                                  const std::function<JpegPlanes(std::uint32_t band)>& band_of);

}  // namespace codecs
