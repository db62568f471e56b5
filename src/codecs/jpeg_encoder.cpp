#include "codecs/jpeg_encoder.hpp"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <functional>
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

// One strip of whole MCU rows. Its samples come from straight RGBA,
// composed over white into rgb 16 rows at a time, or from ready planes,
// whose chroma is split into Cb and Cr 8 rows at a time.
struct Strip {
    std::uint32_t width;
    std::uint32_t first_row;  // the strip's first image row
    std::uint32_t rows;
    const std::uint8_t* rgba = nullptr;  // the image's first row
    const JpegPlanes* planes = nullptr;
    std::uint8_t* scratch = nullptr;  // 16 rows of RGB, or 8 rows each of Cb and Cr
};

void over_white_rows(const Strip& strip, std::uint32_t first, std::uint32_t count) {
    const std::size_t pixels = std::size_t{strip.width} * count;
    const std::uint8_t* from = strip.rgba + std::size_t{strip.first_row + first} * strip.width * 4;
    const std::uint8_t* white = over_white_lookup();
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = from + i * 4;
        const std::uint8_t* line = white + std::size_t{p[3]} * 256;
        std::uint8_t* q = strip.scratch + i * 3;
        q[0] = line[p[0]];
        q[1] = line[p[1]];
        q[2] = line[p[2]];
    }
}

void write_rgba_rows(jpeg_compress_struct& info, const Strip& strip) {
    const std::size_t row_bytes = std::size_t{strip.width} * 3;
    JSAMPROW rows[MCU_SIDE];
    while (info.next_scanline < info.image_height) {
        const JDIMENSION first = info.next_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(MCU_SIDE, info.image_height - first);
        over_white_rows(strip, first, count);
        for (JDIMENSION k = 0; k < count; ++k) rows[k] = strip.scratch + row_bytes * k;
        jpeg_write_scanlines(&info, rows, count);
    }
}

// One MCU row of planes at a time; rows below the image repeat its last
// row, as libjpeg pads its own samples. Y rows are read where they lie;
// the chroma pairs are split into Cb and Cr rows.
void write_plane_rows(jpeg_compress_struct& info, const Strip& strip) {
    const JpegPlanes& planes = *strip.planes;
    const std::size_t row_bytes = jpeg_plane_row_bytes(planes.width);
    const std::uint32_t chroma_width = static_cast<std::uint32_t>(row_bytes / 2);
    const std::uint32_t last_row = planes.height - 1;
    const std::uint32_t chroma_rows = jpeg_plane_rows(planes.height);
    std::uint8_t* cb = strip.scratch;
    std::uint8_t* cr = strip.scratch + std::size_t{chroma_width} * (MCU_SIDE / 2);
    JSAMPROW luma[MCU_SIDE];
    JSAMPROW blue[MCU_SIDE / 2];
    JSAMPROW red[MCU_SIDE / 2];
    JSAMPARRAY components[3] = {luma, blue, red};
    for (std::uint32_t done = 0; done < strip.rows; done += MCU_SIDE) {
        const std::uint32_t top = strip.first_row + done;
        for (std::uint32_t k = 0; k < MCU_SIDE; ++k) {
            const std::uint32_t y = std::min(top + k, last_row);
            const std::span<const std::uint8_t> plane = y % 2 ? planes.odd_luma : planes.even_luma;
            luma[k] = const_cast<JSAMPROW>(plane.data() + y / 2 * row_bytes);
        }
        for (std::uint32_t k = 0; k < MCU_SIDE / 2; ++k) {
            const std::uint32_t y = std::min(top / 2 + k, chroma_rows - 1);
            const std::uint8_t* pairs = planes.chroma.data() + y * row_bytes;
            blue[k] = cb + std::size_t{k} * chroma_width;
            red[k] = cr + std::size_t{k} * chroma_width;
            for (std::uint32_t x = 0; x < chroma_width; ++x) {
                blue[k][x] = pairs[2 * x];
                red[k][x] = pairs[2 * x + 1];
            }
        }
        jpeg_write_raw_data(&info, components, MCU_SIDE);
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
    // Planes are already YCbCr; RGB becomes YCbCr in libjpeg. Either way the
    // file is YCbCr with the same headers.
    info.in_color_space = strip.planes ? JCS_YCbCr : JCS_RGB;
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
    info.raw_data_in = strip.planes ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    if (strip.planes) {
        write_plane_rows(info, strip);
    } else {
        write_rgba_rows(info, strip);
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

void check_jpeg_size(std::uint32_t width, std::uint32_t height, int quality) {
    if (width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE) {
        throw std::invalid_argument("A JPEG image cannot be wider or taller than 65,535 pixels.");
    }
    if (quality < 0 || quality > 100) throw std::invalid_argument("The JPEG quality must be 0 to 100.");
}

// Image rows a strip: whole MCU rows, each strip a restart interval of at
// most 65,535 MCUs. One band: a few strips per core. In bands: a band's
// strips keep every core busy, and every band but the last is whole
// strips, as every restart interval but the last must be.
std::uint32_t strip_rows(std::uint32_t width, std::uint32_t height, std::uint32_t band_rows) {
    const std::uint32_t mcu_rows = (height + MCU_SIDE - 1) / MCU_SIDE;
    const std::uint32_t mcus_per_row = (width + MCU_SIDE - 1) / MCU_SIDE;
    const std::uint32_t band_mcu_rows = band_rows / MCU_SIDE;
    const bool one_band = band_rows >= height;
    const std::uint32_t threads = common::hardware_threads();
    const std::uint32_t wanted = one_band ? mcu_rows / (2 * threads) : band_mcu_rows / threads;
    std::uint32_t rows = std::clamp(wanted, 1u, 65535 / mcus_per_row);
    if (!one_band) {
        rows = std::min(rows, band_mcu_rows);
        while (band_mcu_rows % rows != 0) --rows;
    }
    return rows * MCU_SIDE;
}

// The image in bands of band_rows rows (the last one the rest), each band
// in strips encoded at the same time as soon as band_shape(band) hands over
// its source (rows counted from the band's first), and all strips joined.
// scratch_bytes: what one strip needs besides its source.
std::vector<std::uint8_t> encode_in_bands(std::uint32_t width, std::uint32_t height, std::uint32_t band_rows, int quality,
                                          std::size_t scratch_bytes, const std::function<Strip(std::uint32_t)>& band_shape) {
    const std::uint32_t rows_per_strip = strip_rows(width, height, band_rows);
    const std::uint32_t mcus_per_row = (width + MCU_SIDE - 1) / MCU_SIDE;
    const std::uint32_t band_count = (height + band_rows - 1) / band_rows;
    std::vector<StripFile> strips((height + rows_per_strip - 1) / rows_per_strip);
    for (std::uint32_t band = 0; band < band_count; ++band) {
        const Strip shape = band_shape(band);
        const std::uint32_t band_first = band * band_rows;
        const std::uint32_t band_height = std::min(band_rows, height - band_first);
        const std::size_t first_strip = band_first / rows_per_strip;
        common::run_parallel((band_height + rows_per_strip - 1) / rows_per_strip, [&](std::size_t s) {
            std::vector<std::uint8_t> scratch(scratch_bytes);
            Strip strip = shape;
            strip.first_row = static_cast<std::uint32_t>(s * rows_per_strip);
            strip.rows = std::min(rows_per_strip, band_height - strip.first_row);
            strip.scratch = scratch.data();
            StripFile& file = strips[first_strip + s];
            if (!compress_strip(strip, quality, &file.bytes, &file.size)) throw std::bad_alloc();
        });
    }
    if (strips.size() == 1) return {strips[0].bytes, strips[0].bytes + strips[0].size};
    return join_strips(strips, height, rows_per_strip / MCU_SIDE * mcus_per_row);
}

bool planes_fit(const JpegPlanes& planes, std::uint32_t width, std::uint32_t height) {
    const std::size_t plane_bytes = jpeg_plane_bytes(width, height);
    return planes.width == width && planes.height == height && planes.even_luma.size() == plane_bytes &&
           planes.odd_luma.size() == plane_bytes && planes.chroma.size() == plane_bytes;
}

}  // namespace

std::vector<std::uint8_t> encode_jpeg(std::span<const std::uint8_t> straight_rgba, std::uint32_t width,
                                      std::uint32_t height, int quality) {
    if (!rgba_fits(straight_rgba.size(), width, height)) throw std::invalid_argument(BAD_IMAGE_TEXT);
    check_jpeg_size(width, height, quality);
    Strip shape{width, 0, 0};
    shape.rgba = straight_rgba.data();
    return encode_in_bands(width, height, height, quality, std::size_t{width} * 3 * MCU_SIDE,
                           [&](std::uint32_t) { return shape; });
}

std::size_t jpeg_plane_bytes(std::uint32_t width, std::uint32_t height) {
    return std::size_t{jpeg_plane_row_bytes(width)} * jpeg_plane_rows(height);
}

std::vector<std::uint8_t> encode_jpeg_plane_bands(std::uint32_t width, std::uint32_t height, std::uint32_t band_rows,
                                                  int quality,
                                                  const std::function<JpegPlanes(std::uint32_t band)>& band_of) {
    if (width == 0 || height == 0 || band_rows == 0 || band_rows % 16 != 0) throw std::invalid_argument(BAD_PLANES_TEXT);
    check_jpeg_size(width, height, quality);
    JpegPlanes planes;  // the band being encoded
    return encode_in_bands(width, height, band_rows, quality, std::size_t{jpeg_plane_row_bytes(width)} * (MCU_SIDE / 2),
                           [&](std::uint32_t band) {
                               planes = band_of(band);
                               const std::uint32_t first = band * band_rows;
                               if (!planes_fit(planes, width, std::min(band_rows, height - first))) {
                                   throw std::invalid_argument(BAD_PLANES_TEXT);
                               }
                               Strip shape{width, 0, 0};
                               shape.planes = &planes;
                               return shape;
                           });
}

std::vector<std::uint8_t> encode_jpeg_planes(const JpegPlanes& planes, int quality) {
    if (!planes_fit(planes, planes.width, planes.height) || planes.height == 0) throw std::invalid_argument(BAD_PLANES_TEXT);
    const std::uint32_t whole = (planes.height + 15) / 16 * 16;
    return encode_jpeg_plane_bands(planes.width, planes.height, whole, quality, [&](std::uint32_t) { return planes; });
}

}  // namespace codecs
