/*
 * Turns straight RGBA pixels into a complete WebP file. The size check runs first, then the sides
 * pick one of two encoders: libwebp, which yields a finished file, or the VP8L writer, whose bare
 * bitstream still needs the RIFF wrapper. A bad size comes back as a refusal, while a libwebp
 * failure is thrown as std::bad_alloc.
 */
#include "core/lib/webp_encode.hpp"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <webp/encode.h>

#include "core/lib/vp8l_writer.hpp"
#include "core/wire/refusal_texts.hpp"

namespace core {
namespace {

constexpr std::int64_t max_webp_pixels = std::int64_t{1} << 26;

void put_u32_le(Bytes& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

struct PictureGuard {
    WebPPicture* picture;
    ~PictureGuard() { WebPPictureFree(picture); }
};

struct WriterGuard {
    WebPMemoryWriter* writer;
    ~WriterGuard() { WebPMemoryWriterClear(writer); }
};

Bytes encode_with_libwebp(ByteView rgba, std::int32_t width, std::int32_t height, int level) {
    WebPConfig config;
    if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, level)) throw std::bad_alloc();
    // Keep the colour under transparent pixels: the page expects the exact
    // pixels back.
    config.exact = 1;

    WebPPicture picture;
    if (!WebPPictureInit(&picture)) throw std::bad_alloc();
    // Set up only after WebPPictureInit, because freeing an uninitialised picture would follow
    // garbage pointers. From here on a throw also releases the imported pixels.
    PictureGuard picture_guard{&picture};
    // Must precede the import, which would otherwise convert the pixels to YUV and lose exact
    // colours.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    if (!WebPPictureImportRGBA(&picture, rgba.data(), width * 4)) throw std::bad_alloc();

    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    WriterGuard writer_guard{&writer};
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    // The dimensions were checked, so the encoder can only fail for memory.
    if (!WebPEncode(&config, &picture)) throw std::bad_alloc();
    // Copied out because the guard frees the writer's memory on return.
    return Bytes(writer.mem, writer.mem + writer.size);
}

}  // namespace

Bytes wrap_vp8l_file(ByteView bitstream) {
    const auto chunk_size = static_cast<std::uint32_t>(bitstream.size());
    const std::uint32_t padding = chunk_size & 1u;
    Bytes file;
    file.reserve(20 + bitstream.size() + padding);
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts "WEBP" (4), the chunk header (8), the data and the pad byte, while the
    // chunk's own size leaves the pad out. A 5-byte bitstream gives 18 here, 5 below and a 26-byte
    // file.
    put_u32_le(file, chunk_size + 12 + padding);
    file.insert(file.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
    put_u32_le(file, chunk_size);
    file.insert(file.end(), bitstream.begin(), bitstream.end());
    if (padding) file.push_back(0);
    return file;
}

bool webp_image_fits(std::size_t rgba_bytes, std::int32_t width, std::int32_t height) {
    // The limit is a power of two, so the OR of two non-negative numbers reaches it only if one of
    // them does: side 16,384 gives 16,383 and passes, 16,385 gives 16,384 and fails.
    if (width < 1 || height < 1 || ((width - 1) | (height - 1)) >= vp8l_max_side) return false;
    const std::int64_t pixels = std::int64_t{width} * height;
    return pixels <= max_webp_pixels && static_cast<std::uint64_t>(pixels) * 4 == rgba_bytes;
}

Checked<Bytes> encode_webp_image(ByteView rgba, std::int32_t width, std::int32_t height, int level) {
    if (!webp_image_fits(rgba.size(), width, height)) return Refusal{std::string(texts::invalid_webp_image)};
    // Sides above libwebp's limit take the other path, where level has no effect.
    if (width <= WEBP_MAX_DIMENSION && height <= WEBP_MAX_DIMENSION) {
        return encode_with_libwebp(rgba, width, height, level);
    }
    return wrap_vp8l_file(write_vp8l_bitstream(rgba, width, height));
}

}  // namespace core
