#include "clipboard/tiff_image.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>

#include <tiffio.h>

namespace clipboard {
namespace {

// ---------------------------------------------------------------- memory client

// The bytes libtiff reads through the client procedures below; never written.
struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    std::uint64_t position = 0;
};

tmsize_t read_memory(thandle_t handle, void* buffer, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(handle);
    if (size <= 0 || file->position >= file->bytes.size()) return 0;
    const std::uint64_t available = file->bytes.size() - file->position;
    const std::uint64_t count = std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size));
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t refuse_write(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek_memory(thandle_t handle, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) {
        base = file->position;
    } else if (whence == SEEK_END) {
        base = file->bytes.size();
    } else if (whence != SEEK_SET) {
        return static_cast<toff_t>(-1);
    }
    // A negative offset arrives as its two's complement; the sum wraps back.
    const std::uint64_t target = base + offset;
    if (target > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<toff_t>(-1);
    file->position = target;
    return target;
}

int close_memory(thandle_t) { return 0; }

toff_t size_of_memory(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }

int map_memory(thandle_t handle, void** base, toff_t* size) {
    auto* file = static_cast<MemoryFile*>(handle);
    *base = const_cast<std::uint8_t*>(file->bytes.data());
    *size = file->bytes.size();
    return 1;
}

void unmap_memory(thandle_t, void*, toff_t) {}

// Malformed clipboard data is expected; libtiff's messages would only reach
// the terminal.
int ignore_message(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The largest single buffer libtiff itself may take: one strip of a 16-bit
// RGBA image at the pixel limit.
constexpr tmsize_t kMaxLibraryAllocation = static_cast<tmsize_t>(kMaxClipboardPixels * 8 + (1 << 20));

TiffHandle open_memory(MemoryFile& file) {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxLibraryAllocation);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignore_message, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignore_message, nullptr);
    return TiffHandle(TIFFClientOpenExt("clipboard", "rm", &file, read_memory, refuse_write, seek_memory,
                                        close_memory, size_of_memory, map_memory, unmap_memory, options.get()));
}

// ---------------------------------------------------------------- pixels

// A premultiplied channel back to straight, to the nearest 8-bit value.
std::uint8_t unpremultiply(std::uint32_t channel, std::uint32_t alpha) {
    if (alpha == 0) return 0;
    const double straight = std::min(1.0, static_cast<double>(channel) / alpha);
    return static_cast<std::uint8_t>(straight * 255.0 + 0.5);
}

std::uint8_t to_8_bits(std::uint32_t value, std::uint32_t full) {
    return full == 255 ? static_cast<std::uint8_t>(value) : static_cast<std::uint8_t>((value * 255 + full / 2) / full);
}

// How the direct reader takes a stored row apart.
struct SampleLayout {
    std::uint16_t bits = 8;
    std::uint16_t samples = 1;
    bool grey = false;
    bool white_is_zero = false;
    bool has_alpha = false;
    bool associated = false;
};

// The layout when the rows can be read as they are stored: 8 or 16 unsigned
// bits a sample, interleaved, grey or RGB, top row first, in strips.
std::optional<SampleLayout> direct_layout(TIFF* tif) {
    std::uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = 0, orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
    if (TIFFIsTiled(tif) || (bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT) return std::nullopt;
    if (orientation != ORIENTATION_TOPLEFT || (planar != PLANARCONFIG_CONTIG && samples > 1)) return std::nullopt;

    SampleLayout layout;
    layout.bits = bits;
    layout.samples = samples;
    std::uint16_t colour_samples = 0;
    if (photometric == PHOTOMETRIC_RGB) {
        colour_samples = 3;
    } else if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        colour_samples = 1;
        layout.grey = true;
        layout.white_is_zero = photometric == PHOTOMETRIC_MINISWHITE;
    } else {
        return std::nullopt;
    }
    if (samples < colour_samples) return std::nullopt;
    if (samples > colour_samples) {
        // An extra sample without a declared meaning is taken as straight
        // alpha, as most writers mean it.
        layout.has_alpha = true;
        std::uint16_t extra_count = 0;
        std::uint16_t* extra_kinds = nullptr;
        if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds) && extra_count > 0 && extra_kinds) {
            layout.associated = extra_kinds[0] == EXTRASAMPLE_ASSOCALPHA;
        }
    }
    return layout;
}

void convert_row(const std::uint8_t* raw, const SampleLayout& layout, std::uint32_t width, std::uint8_t* out) {
    const std::uint32_t full = layout.bits == 8 ? 255 : 65535;
    const auto sample = [&](std::uint32_t pixel, std::uint32_t index) -> std::uint32_t {
        const std::size_t at = static_cast<std::size_t>(pixel) * layout.samples + index;
        if (layout.bits == 8) return raw[at];
        std::uint16_t value;
        std::memcpy(&value, raw + at * 2, 2);  // libtiff hands 16-bit samples over in host order
        return value;
    };
    const std::uint32_t alpha_index = layout.grey ? 1 : 3;
    for (std::uint32_t x = 0; x < width; ++x) {
        std::uint32_t colour[3];
        for (std::uint32_t c = 0; c < 3; ++c) colour[c] = sample(x, layout.grey ? 0 : c);
        if (layout.white_is_zero) {
            for (auto& value : colour) value = full - value;
        }
        const std::uint32_t alpha = layout.has_alpha ? sample(x, alpha_index) : full;
        for (std::uint32_t c = 0; c < 3; ++c) {
            out[x * 4 + c] = layout.associated ? unpremultiply(colour[c], alpha) : to_8_bits(colour[c], full);
        }
        out[x * 4 + 3] = to_8_bits(alpha, full);
    }
}

bool read_direct(TIFF* tif, const SampleLayout& layout, RgbaImage& image) {
    const tmsize_t row_size = TIFFScanlineSize(tif);
    const std::uint64_t needed = static_cast<std::uint64_t>(image.width) * layout.samples * (layout.bits / 8);
    if (row_size <= 0 || static_cast<std::uint64_t>(row_size) < needed) return false;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(row_size));
    const std::size_t out_stride = static_cast<std::size_t>(image.width) * 4;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, 0) < 0) return false;
        convert_row(row.data(), layout, image.width, image.rgba.data() + y * out_stride);
    }
    return true;
}

// Every other colour model goes through libtiff's RGBA conversion, which
// orients the rows and premultiplies any alpha; the alpha is divided out
// again to the nearest straight value. libtiff's raster, one 32-bit word a
// pixel, is the image's own buffer, each word turned into its four bytes in
// place, so a large image is held once.
bool read_converted(TIFF* tif, RgbaImage& image) {
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) return false;
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    auto* raster = reinterpret_cast<std::uint32_t*>(image.rgba.data());  // operator new's alignment suits words
    if (!TIFFReadRGBAImageOriented(tif, image.width, image.height, raster, ORIENTATION_TOPLEFT, 0)) return false;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* out = image.rgba.data() + i * 4;
        std::uint32_t packed;
        std::memcpy(&packed, out, 4);
        const std::uint32_t alpha = TIFFGetA(packed);
        const std::uint32_t channels[3] = {TIFFGetR(packed), TIFFGetG(packed), TIFFGetB(packed)};
        for (int c = 0; c < 3; ++c) {
            out[c] = alpha == 255 ? static_cast<std::uint8_t>(channels[c]) : unpremultiply(channels[c], alpha);
        }
        out[3] = static_cast<std::uint8_t>(alpha);
    }
    return true;
}

// No coder packs more than this many raw bytes into one stored byte (LZW's
// longest code expands to 4096 bytes).
constexpr std::uint64_t kMaxCompressionRatio = 4096;

// Whether the stored strips or tiles, all inside the file, can hold the
// pixels the tags declare, so a few bytes cannot make the reader allocate
// an image's worth of memory before the data runs out.
bool data_can_hold_pixels(TIFF* tif, std::uint64_t pixels, std::uint64_t file_size) {
    std::uint16_t bits = 1, samples = 1, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const std::uint32_t striles = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < striles; ++i) {
        const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
        const std::uint64_t count = TIFFGetStrileByteCount(tif, i);
        if (offset > file_size || count > file_size - offset) return false;
        stored += count;
    }
    const std::uint64_t raw = (pixels * samples * bits + 7) / 8;
    return compression == COMPRESSION_NONE ? stored >= raw : stored * kMaxCompressionRatio >= raw;
}

}  // namespace

std::optional<RgbaImage> decode_tiff(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8) return std::nullopt;
    MemoryFile file{bytes, 0};
    TiffHandle tif = open_memory(file);
    if (!tif) return std::nullopt;

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height)) {
        return std::nullopt;
    }
    // The size check comes before any pixel buffer exists.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    if (pixels < 1 || pixels > kMaxClipboardPixels) return std::nullopt;
    if (!data_can_hold_pixels(tif.get(), pixels, bytes.size())) return std::nullopt;

    RgbaImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(pixels) * 4);
    const auto layout = direct_layout(tif.get());
    const bool read = layout ? read_direct(tif.get(), *layout, image) : read_converted(tif.get(), image);
    if (!read) return std::nullopt;
    return image;
}

}  // namespace clipboard
