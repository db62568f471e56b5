/*
 * Builds whole PNG files in memory by two routes. write_png packs the spec's samples into rows and
 * passes them to libpng, whose output callback appends each piece to the returned vector.
 * declared_rgba_png bypasses libpng and joins the chunks itself, so the header can claim a size
 * its data does not fill. Only the libpng route can report a failure of its own, as a
 * std::runtime_error.
 */
#include "png_fixtures.hpp"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace png_fixtures {
namespace {

// A palette pixel counts as one sample because it stores an index, not a colour.
int samples_per_pixel(Colour colour) {
    switch (colour) {
        case Colour::Grey:
        case Colour::Palette:
            return 1;
        case Colour::GreyAlpha:
            return 2;
        case Colour::Rgb:
            return 3;
        case Colour::Rgba:
            return 4;
    }
    // Reached only by a value outside the enumerators.
    return 4;
}

// libpng hands over the file in pieces, in order, so each is added at the end. The io pointer is
// the vector registered by png_set_write_fn.
void append(png_structp png, png_bytep bytes, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}
// Nothing is buffered, but the function must exist: given a null one, libpng falls back to its
// stdio flush, which would take the vector for a FILE.
void flush(png_structp) {}

// Rows as PNG stores them: samples below 8 bits packed from the high bits,
// 16-bit samples big-endian.
std::vector<std::vector<std::uint8_t>> packed_rows(const PngSpec& spec) {
    const std::size_t samples = static_cast<std::size_t>(spec.width) * samples_per_pixel(spec.colour);
    // Rounds each row up to whole bytes, so three 1-bit samples take (3 + 7) / 8 = 1 byte. The
    // zero fill matters, since the narrow samples are ORed in.
    std::vector<std::vector<std::uint8_t>> rows(spec.height,
                                                std::vector<std::uint8_t>((samples * spec.bits + 7) / 8));
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        for (std::size_t i = 0; i < samples; ++i) {
            // Samples are indexed across the whole image, without padding between rows; those past
            // the end of the list read as 0.
            const std::size_t at = y * samples + i;
            const std::uint16_t value = at < spec.samples.size() ? spec.samples[at] : 0;
            auto& row = rows[y];
            if (spec.bits == 16) {
                row[i * 2] = static_cast<std::uint8_t>(value >> 8);
                row[i * 2 + 1] = static_cast<std::uint8_t>(value & 0xff);
            } else if (spec.bits == 8) {
                row[i] = static_cast<std::uint8_t>(value);
            } else {
                const std::size_t bit = i * spec.bits;
                // For 1-bit samples 1, 0, 1 the shifts are 7, 6 and 5, giving 0xA0. A value too
                // large for its bit depth would spill into the sample before it.
                row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - spec.bits - bit % 8));
            }
        }
    }
    return rows;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data; hence start is taken after
// the length is written.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<std::uint8_t> write_png(const PngSpec& spec) {
    std::vector<std::uint8_t> out;
    auto rows = packed_rows(spec);
    std::vector<png_bytep> pointers;
    // These pointers stay valid only while rows is left unchanged, until png_write_image has
    // returned.
    for (auto& row : rows) pointers.push_back(row.data());
    std::vector<png_color> palette;
    // An incomplete triple at the end is dropped.
    for (std::size_t i = 0; i + 2 < spec.palette.size(); i += 3) {
        palette.push_back({spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    }
    std::vector<png_byte> alphas(spec.transparency.begin(), spec.transparency.end());

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back here. The vectors already exist at this point, so the
    // throw destroys them normally. A null png leaves info null, and the test then stops before
    // png_jmpbuf.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        throw std::runtime_error("libpng cannot write the fixture");
    }
    png_set_write_fn(png, &out, append, flush);
    // The cast works because Colour's enumerators carry PNG's own colour type numbers.
    png_set_IHDR(png, info, spec.width, spec.height, spec.bits, static_cast<int>(spec.colour),
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!spec.transparency.empty()) {
        png_color_16 colour{};
        if (spec.colour == Colour::Grey) {
            colour.gray = spec.transparency[0];
        } else if (spec.colour == Colour::Rgb && spec.transparency.size() == 3) {
            colour.red = spec.transparency[0];
            colour.green = spec.transparency[1];
            colour.blue = spec.transparency[2];
        }
        const bool indexed = spec.colour == Colour::Palette;
        // A palette image passes a list of alphas, which may be shorter than the palette; the
        // remaining entries are opaque. Grey and RGB pass one colour that is to be transparent.
        png_set_tRNS(png, info, indexed ? alphas.data() : nullptr, indexed ? static_cast<int>(alphas.size()) : 0,
                     indexed ? nullptr : &colour);
    }
    // Writes the chunks that precede the image data, so the palette and transparency must be set
    // before it.
    png_write_info(png, info);
    // Takes full rows even for Adam7, as libpng splits them into passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<std::uint8_t> declared_rgba_png(std::uint32_t width, std::uint32_t height, std::uint32_t data_bytes) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    put32(header, width);
    put32(header, height);
    // Bit depth 8, colour type 6 (RGBA), then default compression, filtering and no interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(out, "IHDR", header);
    // A zero byte cannot begin a zlib stream, so this data fails to inflate whatever its length.
    chunk(out, "IDAT", std::vector<std::uint8_t>(data_bytes, 0));
    chunk(out, "IEND", {});
    return out;
}

}  // namespace png_fixtures
