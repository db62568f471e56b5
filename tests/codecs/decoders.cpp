/*
 * Turns encoded files back into pixels, and reads the filter choices out of a PNG. decode_png and
 * decode_jpeg report a failure through Decoded's error text instead of throwing, so a caller
 * checks that before using the pixels. png_row_filters walks the chunks itself and inflates them
 * with zlib, because libpng's reader undoes the filters without reporting them.
 */
#include "decoders.hpp"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace codecs_test {

Decoded decode_png(const std::vector<std::uint8_t>& file) {
    Decoded decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        decoded.error = image.message;
        return decoded;
    }
    // Has libpng convert any input to 8-bit RGBA. It must be set before PNG_IMAGE_SIZE, which
    // computes the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top first.
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) decoded.error = image.message;
    png_image_free(&image);
    return decoded;
}

namespace {
// manager must stay the first member: jump_out casts libjpeg's pointer to it back to the whole
// struct.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};
// libjpeg does not allow error_exit to return, and its default ends the process. The jump lands at
// the setjmp in decode_jpeg.
[[noreturn]] void jump_out(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
}  // namespace

Decoded decode_jpeg(const std::vector<std::uint8_t>& file) {
    Decoded decoded;
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    // Set after jpeg_std_error, which fills in the default handlers.
    errors.manager.error_exit = jump_out;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        decoded.error = "libjpeg could not decode the file";
        return decoded;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Belongs between reading the header, which picks a default colour space, and starting
    // decompression, which fixes it.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    decoded.width = info.output_width;
    decoded.height = info.output_height;
    decoded.pixels.resize(std::size_t{info.output_width} * info.output_height * 3);
    // jpeg_read_scanlines advances output_scanline, which both ends the loop and selects the next
    // row.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoded.pixels.data() + std::size_t{info.output_scanline} * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return decoded;
}

// Expects a non-interlaced 8-bit RGBA file of the given size. Returns an empty list if the data
// does not inflate or exceeds that size.
std::vector<std::uint8_t> png_row_filters(const std::vector<std::uint8_t>& file, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> stream;
    // Skips the 8-byte signature, then steps by the data length plus 12 bytes for length, type and
    // CRC.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = (std::size_t{file[at]} << 24) | (std::size_t{file[at + 1]} << 16) |
                                   (std::size_t{file[at + 2]} << 8) | file[at + 3];
        if (std::equal(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8), "IDAT")) {
            // One zlib stream may be split over several IDAT chunks, so they are joined before
            // inflating.
            stream.insert(stream.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    // A filter byte precedes each row's pixels: at width 2 a row takes 9 bytes, with filters at 0,
    // 9, 18.
    const std::size_t row_bytes = 1 + std::size_t{width} * 4;
    std::vector<std::uint8_t> raw(row_bytes * height);
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &raw_size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) return {};
    std::vector<std::uint8_t> filters;
    for (std::uint32_t y = 0; y < height; ++y) filters.push_back(raw[row_bytes * y]);
    return filters;
}

}  // namespace codecs_test
