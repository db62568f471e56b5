// Lossless WebP files from straight RGBA pixels.
#pragma once

#include <cstdint>

#include "core/lib/raster_types.hpp"
#include "core/wire/checked.hpp"

namespace core {

// libwebp's lossless effort, 0 (fastest) to 9; chosen by benchmark.
inline constexpr int webp_lossless_level = 0;

// A simple-format lossless WebP file ("RIFF", size, "WEBP", one "VP8L"
// chunk) that decodes to exactly these pixels, transparent ones keeping
// their colour. Refuses a buffer that is not width × height × 4 bytes, more
// than 2^26 pixels or a side above 16,384.
Checked<Bytes> encode_webp_image(ByteView rgba, std::int32_t width, std::int32_t height,
                                 int level = webp_lossless_level);

// The encoder's size check: exactly width × height × 4 bytes, at most 2^26
// pixels, both sides from 1 to 16,384.
bool webp_image_fits(std::size_t rgba_bytes, std::int32_t width, std::int32_t height);

// The file around a VP8L bitstream, padded to an even chunk size.
Bytes wrap_vp8l_file(ByteView bitstream);

}  // namespace core
