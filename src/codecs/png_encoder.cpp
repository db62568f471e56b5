#include "codecs/png_encoder.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "codecs/image_size.hpp"
#include "codecs/png_filter.hpp"
#include "common/parallel_deflate.hpp"

namespace codecs {
namespace {

constexpr std::uint32_t PNG_MAX_SIDE = 0x7fffffff;
// The zlib stream goes out in IDAT chunks of at most this many bytes.
constexpr std::size_t IDAT_BYTES = 1 << 20;
constexpr png_byte IDAT[5] = {'I', 'D', 'A', 'T', '\0'};
constexpr png_byte IEND[5] = {'I', 'E', 'N', 'D', '\0'};

// libpng writes into a buffer of the file's final size; it never grows, so
// nothing here can throw while libpng's frames are on the stack.
struct Output {
    std::uint8_t* data;
    std::size_t capacity;
    std::size_t used;
};

void write_to_output(png_structp png, png_bytep bytes, png_size_t length) {
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    if (length > out->capacity - out->used) png_error(png, "the PNG is larger than its buffer");
    std::memcpy(out->data + out->used, bytes, length);
    out->used += length;
}

void flush_nothing(png_structp) {}

// Signature and IHDR, the stream in IDAT chunks, IEND. False when libpng
// fails (only for memory). Holds nothing that needs a destructor while
// libpng may jump out.
bool write_chunks(Output& out, std::uint32_t width, std::uint32_t height, const std::uint8_t* stream,
                  std::size_t stream_bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, write_to_output, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::size_t offset = 0; offset < stream_bytes; offset += IDAT_BYTES) {
        png_write_chunk(png, IDAT, stream + offset, std::min(IDAT_BYTES, stream_bytes - offset));
    }
    png_write_chunk(png, IEND, nullptr, 0);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encode_png(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                     std::uint32_t height) {
    if (!rgba_fits(straight_rgba.size(), width, height)) throw std::invalid_argument(BAD_IMAGE_TEXT);
    if (width > PNG_MAX_SIDE || height > PNG_MAX_SIDE) {
        throw std::invalid_argument("A PNG image cannot be wider or taller than 2,147,483,647 pixels.");
    }
    std::vector<std::uint8_t> stream;
    {
        const std::vector<std::uint8_t> filtered = filter_rgba_rows(straight_rgba, width, height);
        stream = common::zlib_compress_parallel(filtered, {.level = 6, .strategy = common::DeflateStrategy::Filtered});
    }
    const std::size_t idat_chunks = (stream.size() + IDAT_BYTES - 1) / IDAT_BYTES;
    // Signature, IHDR, the IDAT chunks' own 12 bytes each, IEND; libpng may
    // add nothing else for an image without ancillary data.
    const std::size_t file_bytes = 8 + 25 + idat_chunks * 12 + stream.size() + 12;
    std::vector<std::uint8_t> file(file_bytes + 256);
    Output out{file.data(), file.size(), 0};
    if (!write_chunks(out, width, height, stream.data(), stream.size())) throw std::bad_alloc();
    file.resize(out.used);
    return file;
}

}  // namespace codecs
