// Flat image output made natively: the raw read-back of the composited
// document (premultiplied RGBA, bottom row first) turned straight with the
// flat-output rounding and encoded as PNG, JPEG or WebP, then written to a
// checked target or handed back.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "app/image_files.hpp"
#include "common/atomic_file.hpp"
#include "files/image_io.hpp"
#include "files/refusal.hpp"

namespace files {

inline constexpr const char* NOT_FLAT_FORMAT_TEXT = "Choose a PNG, JPEG or WebP image to export to.";
inline constexpr const char* NOT_JPEG_TEXT = "Choose a JPEG image to export JPEG data to.";
inline constexpr const char* PIXELS_DO_NOT_MATCH_TEXT = "The image data does not match the image's size.";

struct ReadBack {
    std::vector<std::uint8_t> pixels;  // width × height × 4 bytes, straightened in place
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct FlatOptions {
    int jpeg_quality = 92;    // libjpeg's 0 to 100
    bool over_white = false;  // compose PNG and WebP over opaque white too (JPEG always is)
};

// "png", "jpg" or "webp" (as image_format_of names them) from the
// read-back; a refusal for another format, pixels that do not match the
// size, a size the format cannot store, or a file over MAX_IMAGE_FILE_BYTES.
Checked<std::vector<std::uint8_t>> encode_read_back(std::string_view format, ReadBack read_back,
                                                    const FlatOptions& options);

// Checks path as every write does before any encoding, then encodes the
// read-back in the path's format and replaces the file atomically.
Checked<Written> export_read_back(std::string_view path, ReadBack read_back, int jpeg_quality,
                                  const app::ImageFiles& image_files,
                                  const common::TempNameSource& names = common::random_temp_name);

// The same for a JPEG path from the 4:2:0 planes of the flat image in
// bands of band_rows rows (codecs::encode_jpeg_plane_bands), band by band
// as take_band(band) answers each band's bytes (its even luma rows, odd
// luma rows and chroma, one after another; a refusal passes through), so
// that later bands may still be on their way while the first are encoded.
// A refusal for a path of another format, a band_rows that is not a
// positive multiple of 16, or a band that does not match its size.
using PlaneBandSource = std::function<Checked<std::vector<std::uint8_t>>(std::uint32_t band)>;
Checked<Written> export_jpeg_plane_bands(std::string_view path, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t band_rows, int jpeg_quality, const PlaneBandSource& take_band,
                                         const app::ImageFiles& image_files,
                                         const common::TempNameSource& names = common::random_temp_name);

}  // namespace files
