/*
 * Two routes lead from composited pixels to a file on disk. One takes a whole RGBA read-back,
 * straightens it and encodes it in memory; the other pulls the planes of a JPEG band by band
 * through a callback while the encoder runs. Both exports settle the target with writable_target
 * before they encode, so a bad path costs no encoding, and both end in write_to_target. Failures
 * travel as Refusal values, and the exceptions caught around the encoders are turned into refusals
 * here.
 */
#include "files/flat_export.hpp"

#include <new>
#include <stdexcept>

#include "codecs/flat_pixels.hpp"
#include "codecs/image_size.hpp"
#include "codecs/jpeg_encoder.hpp"
#include "codecs/png_encoder.hpp"
#include "core/lib/webp_encode.hpp"
#include "files/image_checks.hpp"
#include "files/image_format.hpp"

namespace files {

// The read-back is taken by value because its pixels are rewritten in place; a caller that needs
// no copy moves it in, as export_read_back does.
Checked<std::vector<std::uint8_t>> encode_read_back(std::string_view format, ReadBack read_back,
                                                    const FlatOptions& options) {
    if (format != "png" && format != "jpg" && format != "webp") return Refusal{NOT_FLAT_FORMAT_TEXT};
    // This has to come before straightening, which works through the buffer by width and height
    // and relies on the two agreeing with its size.
    if (!codecs::rgba_fits(read_back.pixels.size(), read_back.width, read_back.height)) {
        return Refusal{PIXELS_DO_NOT_MATCH_TEXT};
    }
    std::vector<std::uint8_t> file;
    try {
        codecs::straighten_read_back(read_back.pixels, read_back.width, read_back.height);
        // Composing follows straightening, since the read-back arrives premultiplied and upside
        // down. JPEG is left out because it goes over white whatever the option says.
        if (options.over_white && format != "jpg") codecs::compose_over_white(read_back.pixels);
        if (format == "png") {
            file = codecs::encode_png(read_back.pixels, read_back.width, read_back.height);
        } else if (format == "jpg") {
            file = codecs::encode_jpeg(read_back.pixels, read_back.width, read_back.height, options.jpeg_quality);
        } else {
            auto webp = core::encode_webp_image(read_back.pixels, static_cast<std::int32_t>(read_back.width),
                                                static_cast<std::int32_t>(read_back.height));
            // The WebP encoder reports failure in its result, while a std::invalid_argument from
            // the other steps is caught below; both end as a refusal with the encoder's own text.
            if (!webp) return Refusal{webp.error()};
            file = std::move(webp).value();
        }
    } catch (const std::invalid_argument& error) {
        return Refusal{error.what()};
    } catch (const std::bad_alloc&) {
        return Refusal{"There is not enough memory to encode the image."};
    }
    // The limit applies to the encoded bytes, whose number is known only now.
    if (file.size() > MAX_IMAGE_FILE_BYTES) return Refusal{TOO_LARGE_TO_WRITE_TEXT};
    return file;
}

Checked<Written> export_read_back(std::string_view path, ReadBack read_back, int jpeg_quality,
                                  const app::ImageFiles& image_files, const common::TempNameSource& names) {
    auto target = writable_target(path, image_files);
    if (const Refusal* refusal = refusal_of(target)) return *refusal;
    const WriteTarget& checked = std::get<WriteTarget>(target);
    // This stops "exr" before any encoding. "oxap" passes here, as it is writable, and is then
    // refused by encode_read_back as not flat.
    if (!is_writable_format(checked.format)) return Refusal{NOT_WRITABLE_FORMAT_TEXT};
    auto file = encode_read_back(checked.format, std::move(read_back), {.jpeg_quality = jpeg_quality});
    if (const Refusal* refusal = refusal_of(file)) return *refusal;
    return write_to_target(checked, std::get<std::vector<std::uint8_t>>(file), names);
}

namespace {

// A band that did not come, carried out of the encoder.
struct MissingBand {
    Refusal refusal;
};

}  // namespace

Checked<Written> export_jpeg_plane_bands(std::string_view path, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t band_rows, int jpeg_quality, const PlaneBandSource& take_band,
                                         const app::ImageFiles& image_files, const common::TempNameSource& names) {
    // target has to outlive checked, which is a reference into it.
    auto target = writable_target(path, image_files);
    if (const Refusal* refusal = refusal_of(target)) return *refusal;
    const WriteTarget& checked = std::get<WriteTarget>(target);
    if (checked.format != "jpg") return Refusal{NOT_JPEG_TEXT};
    // With 4:2:0 chroma a JPEG block row covers 16 luma rows, so a band of 16, 32 or 48 rows ends
    // on a block boundary, while one of 24 would split a block row.
    if (width == 0 || height == 0 || band_rows == 0 || band_rows % 16 != 0) return Refusal{PIXELS_DO_NOT_MATCH_TEXT};
    // It lives outside the callback because the returned planes are only views into it. The next
    // call replaces the bytes, so the planes of one band are valid only until the next band is
    // asked for.
    std::vector<std::uint8_t> band_bytes;  // the band being encoded
    const auto planes_of_band = [&](std::uint32_t band) {
        auto taken = take_band(band);
        // The callback can return nothing but planes, so a refusal leaves the encoder as an
        // exception of its own type and comes out below with its text unchanged.
        if (const Refusal* refusal = refusal_of(taken)) throw MissingBand{*refusal};
        band_bytes = std::get<std::vector<std::uint8_t>>(std::move(taken));
        // The last band may be shorter: with height 40 and band_rows 16, bands 0 and 1 have 16
        // rows and band 2 has min(16, 40 - 32) = 8.
        const std::uint32_t rows = std::min(band_rows, height - band * band_rows);
        const std::size_t plane_bytes = codecs::jpeg_plane_bytes(width, rows);
        // The three parts are equally long, and the spans below cut at one and two times
        // plane_bytes, so any other size would put them out of place.
        if (band_bytes.size() != 3 * plane_bytes) throw MissingBand{Refusal{PIXELS_DO_NOT_MATCH_TEXT}};
        const std::span<const std::uint8_t> all(band_bytes);
        return codecs::JpegPlanes{width, rows, all.first(plane_bytes), all.subspan(plane_bytes, plane_bytes),
                                  all.subspan(2 * plane_bytes)};
    };
    std::vector<std::uint8_t> file;
    try {
        file = codecs::encode_jpeg_plane_bands(width, height, band_rows, jpeg_quality, planes_of_band);
    } catch (const MissingBand& missing) {
        return missing.refusal;
    } catch (const std::invalid_argument& error) {
        return Refusal{error.what()};
    } catch (const std::bad_alloc&) {
        return Refusal{"There is not enough memory to encode the image."};
    }
    band_bytes = {};
    return write_to_target(checked, file, names);
}

}  // namespace files
