/*
 * Produces TIFF files as byte strings by two routes. write_tiff lets libtiff write to a temporary
 * file, reads that back and deletes it. declared_grey_tiff assembles a little-endian file in
 * memory through put16, put32 and entry, so its tags may contradict the data that follows.
 */
#include "tiff_fixtures.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <tiffio.h>

namespace tiff_fixtures {

std::string write_tiff(const TiffSpec& spec) {
    // A writable array, because mkstemp replaces the X's in place with the name it chose.
    char path[] = "/tmp/oxapaint-tiff-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("no temporary file");
    // Only the name is needed from here on; TIFFOpen opens the path again by itself.
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    if (!tif) throw std::runtime_error("libtiff cannot write");
    const std::uint16_t samples = spec.colour_samples + (spec.alpha == Alpha::None ? 0 : 1);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, spec.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, spec.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spec.colour_samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, spec.orientation);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, spec.compression);
    // Aims at 65536 pixels a strip: a width of 8000 gives 8 rows. The inner max avoids dividing by
    // zero, the outer one keeps at least one row for widths above 65536.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::max<std::uint32_t>(1, 65536 / std::max<std::uint32_t>(1, spec.width)));
    if (spec.alpha != Alpha::None) {
        // The tag only declares how alpha relates to colour. Samples are stored as given, so a
        // premultiplied spec must already hold multiplied values.
        std::uint16_t kind = spec.alpha == Alpha::Straight ? EXTRASAMPLE_UNASSALPHA : EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    const std::size_t row_samples = static_cast<std::size_t>(spec.width) * samples;
    std::vector<std::uint8_t> row(row_samples * (spec.bits / 8));
    for (std::uint32_t y = 0; y < spec.height; ++y) {
        for (std::size_t i = 0; i < row_samples; ++i) {
            const std::size_t at = y * row_samples + i;
            const std::uint16_t value = at < spec.samples.size() ? spec.samples[at] : 0;
            if (spec.bits == 8) {
                row[i] = static_cast<std::uint8_t>(value);
            } else {
                // Written in the machine's own byte order, which is what libtiff expects from its
                // caller.
                reinterpret_cast<std::uint16_t*>(row.data())[i] = value;
            }
        }
        // Rows go out in the order of the samples whatever the orientation; for a bottom-left
        // image the spec itself must list the bottom row first.
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) throw std::runtime_error("libtiff cannot write a row");
    }
    // Closing writes the directory and any pending data, so the file can be read back only after
    // this.
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    return bytes;
}

namespace {

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xffff));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

// Appends a 12-byte directory entry with a count of 1. A short (type 3) fills the first two bytes
// of the four-byte value field, and zeros pad the rest.
void entry(std::string& out, std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    put16(out, tag);
    put16(out, type);
    put32(out, 1);
    if (type == 3) {
        put16(out, static_cast<std::uint16_t>(value));
        put16(out, 0);
    } else {
        put32(out, value);
    }
}

}  // namespace

std::string declared_grey_tiff(std::uint32_t width, std::uint32_t height, std::uint32_t data_bytes) {
    constexpr std::uint16_t kShort = 3, kLong = 4, kEntries = 9;
    // Header, entry count, nine entries and the next-directory offset: 8 + 2 + 108 + 4 = 122.
    // kEntries must match the number of entry calls below, or the data offset would be wrong.
    const std::uint32_t data_offset = 8 + 2 + kEntries * 12 + 4;
    std::string out = "II*";
    // Appended separately, since a NUL inside the literal would end the string there.
    out += '\0';
    put32(out, 8);
    put16(out, kEntries);
    // TIFF requires entries in ascending tag order, so a new one must go in its place.
    entry(out, 256, kLong, width);
    entry(out, 257, kLong, height);
    entry(out, 258, kShort, 8);
    entry(out, 259, kShort, 1);
    entry(out, 262, kShort, 1);
    entry(out, 273, kLong, data_offset);
    entry(out, 277, kShort, 1);
    // Rows per strip equal the height, which puts the whole image in the single strip.
    entry(out, 278, kLong, height);
    entry(out, 279, kLong, data_bytes);
    put32(out, 0);
    out.append(data_bytes, '\0');
    return out;
}

}  // namespace tiff_fixtures
