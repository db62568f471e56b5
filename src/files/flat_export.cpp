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

Checked<std::vector<std::uint8_t>> encode_read_back(std::string_view format, ReadBack read_back,
                                                    const FlatOptions& options) {
    if (format != "png" && format != "jpg" && format != "webp") return Refusal{NOT_FLAT_FORMAT_TEXT};
    if (!codecs::rgba_fits(read_back.pixels.size(), read_back.width, read_back.height)) {
        return Refusal{PIXELS_DO_NOT_MATCH_TEXT};
    }
    std::vector<std::uint8_t> file;
    try {
        codecs::straighten_read_back(read_back.pixels, read_back.width, read_back.height);
        if (options.over_white && format != "jpg") codecs::compose_over_white(read_back.pixels);
        if (format == "png") {
            file = codecs::encode_png(read_back.pixels, read_back.width, read_back.height);
        } else if (format == "jpg") {
            file = codecs::encode_jpeg(read_back.pixels, read_back.width, read_back.height, options.jpeg_quality);
        } else {
            auto webp = core::encode_webp_image(read_back.pixels, static_cast<std::int32_t>(read_back.width),
                                                static_cast<std::int32_t>(read_back.height));
            if (!webp) return Refusal{webp.error()};
            file = std::move(webp).value();
        }
    } catch (const std::invalid_argument& error) {
        return Refusal{error.what()};
    } catch (const std::bad_alloc&) {
        return Refusal{"There is not enough memory to encode the image."};
    }
    if (file.size() > MAX_IMAGE_FILE_BYTES) return Refusal{TOO_LARGE_TO_WRITE_TEXT};
    return file;
}

Checked<Written> export_read_back(std::string_view path, ReadBack read_back, int jpeg_quality,
                                  const app::ImageFiles& image_files, const common::TempNameSource& names) {
    auto target = writable_target(path, image_files);
    if (const Refusal* refusal = refusal_of(target)) return *refusal;
    const WriteTarget& checked = std::get<WriteTarget>(target);
    if (!is_writable_format(checked.format)) return Refusal{NOT_WRITABLE_FORMAT_TEXT};
    auto file = encode_read_back(checked.format, std::move(read_back), {.jpeg_quality = jpeg_quality});
    if (const Refusal* refusal = refusal_of(file)) return *refusal;
    return write_to_target(checked, std::get<std::vector<std::uint8_t>>(file), names);
}

Checked<Written> export_jpeg_planes(std::string_view path, std::vector<std::uint8_t> planes, std::uint32_t width,
                                    std::uint32_t height, int jpeg_quality, const app::ImageFiles& image_files,
                                    const common::TempNameSource& names) {
    auto target = writable_target(path, image_files);
    if (const Refusal* refusal = refusal_of(target)) return *refusal;
    const WriteTarget& checked = std::get<WriteTarget>(target);
    if (checked.format != "jpg") return Refusal{NOT_JPEG_TEXT};
    const std::size_t plane_bytes = codecs::jpeg_plane_bytes(width, height);
    if (width == 0 || height == 0 || planes.size() != 3 * plane_bytes) return Refusal{PIXELS_DO_NOT_MATCH_TEXT};
    const std::span<const std::uint8_t> all(planes);
    std::vector<std::uint8_t> file;
    try {
        file = codecs::encode_jpeg_planes({width, height, all.first(plane_bytes), all.subspan(plane_bytes, plane_bytes),
                                           all.subspan(2 * plane_bytes)},
                                          jpeg_quality);
    } catch (const std::invalid_argument& error) {
        return Refusal{error.what()};
    } catch (const std::bad_alloc&) {
        return Refusal{"There is not enough memory to encode the image."};
    }
    return write_to_target(checked, file, names);
}

}  // namespace files
