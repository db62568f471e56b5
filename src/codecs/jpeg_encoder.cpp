#include "codecs/jpeg_encoder.hpp"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <iterator>
#include <new>
#include <stdexcept>

#include "codecs/flat_pixels.hpp"
#include "codecs/image_size.hpp"
#include "common/parallel_tasks.hpp"

namespace codecs {
namespace {

constexpr std::uint32_t JPEG_MAX_SIDE = 65535;
// One MCU of 4:2:0 covers 16 × 16 pixels.
constexpr std::uint32_t MCU_SIDE = 16;

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jump_out(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }

void stay_silent(j_common_ptr, int) {}

// One strip of whole MCU rows, taken from straight RGBA and composed over
// white 16 rows at a time into rgb, which holds 16 rows.
struct Strip {
    const std::uint8_t* rgba;  // the strip's first row
    std::uint32_t width;
    std::uint32_t rows;
    std::uint8_t* rgb;
};

void over_white_rows(const Strip& strip, std::uint32_t first, std::uint32_t count) {
    const std::size_t pixels = std::size_t{strip.width} * count;
    const std::uint8_t* from = strip.rgba + std::size_t{first} * strip.width * 4;
    const std::uint8_t* white = over_white_lookup();
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = from + i * 4;
        const std::uint8_t* line = white + std::size_t{p[3]} * 256;
        std::uint8_t* q = strip.rgb + i * 3;
        q[0] = line[p[0]];
        q[1] = line[p[1]];
        q[2] = line[p[2]];
    }
}

// The strip as a JPEG file of its own in libjpeg's memory destination (the
// caller frees *file). False when libjpeg fails, which it only does for
// memory. Nothing that needs a destructor lives here while libjpeg may
// jump out.
bool compress_strip(const Strip& strip, int quality, unsigned char** file, unsigned long* file_bytes) {
    jpeg_compress_struct info;
    ErrorJump errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jump_out;
    errors.manager.emit_message = stay_silent;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, file, file_bytes);
    info.image_width = strip.width;
    info.image_height = strip.rows;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // 4:2:0: luma at full size, both chroma channels at half in each direction.
    info.comp_info[0].h_samp_factor = 2;
    info.comp_info[0].v_samp_factor = 2;
    for (int c = 1; c < 3; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.dct_method = JDCT_ISLOW;
    // The standard Huffman tables, the same in every strip.
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    const std::size_t row_bytes = std::size_t{strip.width} * 3;
    JSAMPROW rows[MCU_SIDE];
    while (info.next_scanline < info.image_height) {
        const JDIMENSION first = info.next_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(MCU_SIDE, info.image_height - first);
        over_white_rows(strip, first, count);
        for (JDIMENSION k = 0; k < count; ++k) rows[k] = strip.rgb + row_bytes * k;
        jpeg_write_scanlines(&info, rows, count);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

struct StripFile {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    StripFile() = default;
    StripFile(const StripFile&) = delete;
    StripFile& operator=(const StripFile&) = delete;
    ~StripFile() { std::free(bytes); }
};

std::uint16_t u16_at(const unsigned char* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Where the marker segment of type marker starts, before the scan's data.
std::size_t find_segment(const StripFile& file, std::uint8_t marker) {
    for (std::size_t at = 2; at + 4 <= file.size && file.bytes[at] == 0xff;) {
        if (file.bytes[at + 1] == marker) return at;
        at += 2 + u16_at(file.bytes + at + 2);
    }
    throw std::runtime_error("libjpeg wrote a file without the expected marker");
}

// The strips joined into one file: the first strip's headers with the whole
// height and a restart interval of one strip, then every strip's scan data
// with a restart marker between each two. Each strip's scan began with
// fresh DC predictions and ended on a byte boundary, which is exactly what
// a decoder expects around a restart marker.
std::vector<std::uint8_t> join_strips(const std::vector<StripFile>& strips, std::uint32_t height,
                                      std::uint32_t mcus_per_strip) {
    const StripFile& first = strips.front();
    const std::size_t sof = find_segment(first, 0xc0);
    const std::size_t sos = find_segment(first, 0xda);
    std::size_t total = first.size + 6;
    for (const StripFile& strip : strips) total += strip.size + 2;
    std::vector<std::uint8_t> file;
    file.reserve(total);
    file.insert(file.end(), first.bytes, first.bytes + sos);
    file[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    file[sof + 6] = static_cast<std::uint8_t>(height & 0xff);
    const std::uint8_t restart[] = {0xff, 0xdd, 0x00, 0x04, static_cast<std::uint8_t>(mcus_per_strip >> 8),
                                    static_cast<std::uint8_t>(mcus_per_strip & 0xff)};
    file.insert(file.end(), std::begin(restart), std::end(restart));
    for (std::size_t s = 0; s < strips.size(); ++s) {
        const StripFile& strip = strips[s];
        const std::size_t scan = find_segment(strip, 0xda);
        // The first strip keeps its scan header; every strip loses its end marker.
        const std::size_t from = s == 0 ? scan : scan + 2 + u16_at(strip.bytes + scan + 2);
        if (s > 0) {
            file.push_back(0xff);
            file.push_back(static_cast<std::uint8_t>(0xd0 + (s - 1) % 8));
        }
        file.insert(file.end(), strip.bytes + from, strip.bytes + strip.size - 2);
    }
    file.push_back(0xff);
    file.push_back(0xd9);
    return file;
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                      std::uint32_t height, int quality) {
    if (!rgba_fits(straight_rgba.size(), width, height)) throw std::invalid_argument(BAD_IMAGE_TEXT);
    if (width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE) {
        throw std::invalid_argument("A JPEG image cannot be wider or taller than 65,535 pixels.");
    }
    if (quality < 0 || quality > 100) throw std::invalid_argument("The JPEG quality must be 0 to 100.");
    // Strips of whole MCU rows, a few per core, each a restart interval of
    // at most 65,535 MCUs.
    const std::uint32_t mcu_rows = (height + MCU_SIDE - 1) / MCU_SIDE;
    const std::uint32_t mcus_per_row = (width + MCU_SIDE - 1) / MCU_SIDE;
    const std::uint32_t wanted = std::max(1u, mcu_rows / (2 * common::hardware_threads()));
    const std::uint32_t rows_per_strip = std::min(wanted, 65535 / mcus_per_row) * MCU_SIDE;
    const std::size_t strip_count = (height + rows_per_strip - 1) / rows_per_strip;

    std::vector<StripFile> strips(strip_count);
    common::run_parallel(strip_count, [&](std::size_t s) {
        const std::uint32_t first = static_cast<std::uint32_t>(s * rows_per_strip);
        std::vector<std::uint8_t> rgb(std::size_t{width} * 3 * MCU_SIDE);
        const Strip strip{straight_rgba.data() + std::size_t{first} * width * 4, width,
                          std::min(rows_per_strip, height - first), rgb.data()};
        if (!compress_strip(strip, quality, &strips[s].bytes, &strips[s].size)) throw std::bad_alloc();
    });
    if (strip_count == 1) return {strips[0].bytes, strips[0].bytes + strips[0].size};
    return join_strips(strips, height, rows_per_strip / MCU_SIDE * mcus_per_row);
}

}  // namespace codecs
