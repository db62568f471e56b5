/*
 * Feeds libpng from a cursor over the bytes and lets it write rows straight into the result's
 * buffer. Header, size checks, transformations, updated info and row pointers must come in that
 * order, because each step relies on the one before. A libpng error jumps back into decode_png,
 * which then returns nothing, and a guard object frees libpng's structures on every way out.
 */
#include "clipboard/png_image.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

namespace clipboard {
namespace {

struct MemoryInput {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

// position never passes size, so the subtraction cannot wrap; png_error does not return, so the
// copy stays within the input.
void read_memory(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (length > input->size - input->position) png_error(png, "the PNG is cut short");
    std::memcpy(out, input->data + input->position, length);
    input->position += length;
}

// Damaged clipboard data is expected; libpng's messages would only reach
// the terminal.
void ignore_warning(png_structp, png_const_charp) {}
// libpng requires an error handler that does not return; the value 1 makes setjmp's second return
// distinct from its first, 0.
[[noreturn]] void jump_out(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// Deflate stores at most this many bytes in one compressed byte, so a file
// smaller than its rows over this ratio cannot hold them.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Each row has one filter byte plus its bits rounded up to whole bytes. For 8000 x 8000 in 8-bit
// RGBA that is 8000 * 32001 = 256,008,000 bytes, so a file under 248,070 bytes is refused.
bool data_can_hold_rows(png_structp png, png_infop info, std::uint64_t file_size) {
    const std::uint64_t width = png_get_image_width(png, info);
    const std::uint64_t height = png_get_image_height(png, info);
    const std::uint64_t bits_per_pixel = std::uint64_t{png_get_channels(png, info)} * png_get_bit_depth(png, info);
    const std::uint64_t filtered = height * (1 + (width * bits_per_pixel + 7) / 8);
    return file_size * kMaxInflateRatio >= filtered;
}

}  // namespace

bool looks_like_png(std::span<const std::uint8_t> bytes) {
    // The length test comes first because png_sig_cmp reads eight bytes.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

// libpng reports failures by jumping back to the setjmp below: everything
// with a destructor is made before it, so no jump skips one.
std::optional<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
    if (!looks_like_png(bytes)) return std::nullopt;
    RgbaImage image;
    std::vector<png_bytep> rows;
    ReadStructs read;
    read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jump_out, ignore_warning);
    if (!read.png) return std::nullopt;
    read.info = png_create_info_struct(read.png);
    if (!read.info) return std::nullopt;
    MemoryInput input{bytes.data(), bytes.size(), 0};
    if (setjmp(png_jmpbuf(read.png))) return std::nullopt;

    png_set_read_fn(read.png, &input, read_memory);
    png_read_info(read.png, read.info);
    const png_uint_32 width = png_get_image_width(read.png, read.info);
    const png_uint_32 height = png_get_image_height(read.png, read.info);
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels < 1 || pixels > kMaxClipboardPixels) return std::nullopt;
    if (!data_can_hold_rows(read.png, read.info, bytes.size())) return std::nullopt;

    // Together these bring the colour types and depths to four 8-bit channels. They must be
    // requested before png_read_update_info, which recalculates the row size that is compared with
    // width * 4 below.
    png_set_expand(read.png);
    png_set_scale_16(read.png);
    png_set_gray_to_rgb(read.png);
    png_set_add_alpha(read.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(read.png);
    png_read_update_info(read.png, read.info);
    const std::size_t row_bytes = std::size_t{width} * 4;
    if (png_get_rowbytes(read.png, read.info) != row_bytes) return std::nullopt;

    try {
        image.rgba.resize(static_cast<std::size_t>(pixels) * 4);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // The rows point into image.rgba, so it must not be resized after this.
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.rgba.data() + y * row_bytes;
    png_read_image(read.png, rows.data());
    image.width = width;
    image.height = height;
    return image;
}

}  // namespace clipboard
