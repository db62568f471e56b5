/*
 * Reading and writing are tied together by the allow-list in ImageFiles: a successful read adds
 * the canonical path, and a write goes ahead only for a path already listed. The writes first turn
 * a path into a WriteTarget, then check the bytes against its format, and replace the file
 * atomically as the last step. The first refusal met on the way is returned and nothing is
 * written.
 */
#include "files/image_io.hpp"

#include "common/file_read.hpp"
#include "files/image_checks.hpp"
#include "files/image_format.hpp"
#include "files/image_paths.hpp"

namespace files {
namespace {

// Makes no checks itself, so callers must have checked both the target and the bytes.
Checked<Written> write_checked(const std::string& target, std::span<const std::uint8_t> bytes,
                               const common::TempNameSource& names) {
    if (auto error = common::write_file_atomically(target, bytes, names)) return Refusal{std::move(*error)};
    return Written{};
}

}  // namespace

Checked<WriteTarget> writable_target(std::string_view path, const app::ImageFiles& image_files) {
    auto validated = validate_image_path(path);
    const Refusal* refusal = refusal_of(validated);
    // The order matters: std::get may be reached only when validation gave a path, which the first
    // half of the condition ensures.
    if (refusal || !image_files.contains(std::get<std::string>(validated))) {
        // The page holds only the lossy text of a path that is not UTF-8:
        // its folder does not resolve, or it names no listed file.
        if (check_absolute_path(path) == std::nullopt && image_files.holds_lossy_form_of(path)) {
            return Refusal{NOT_UTF8_PATH_TEXT};
        }
        // A path that failed validation keeps its own refusal; one that is merely absent from the
        // list gets the advice to use Open or Save As.
        return refusal ? *refusal : Refusal{NOT_LISTED_TEXT};
    }
    std::string target = std::get<std::string>(std::move(validated));
    // The format comes from the name as given in the path, since validation does not follow a link
    // in the last component.
    auto format = image_format_from_path(target);
    if (const Refusal* wrong = refusal_of(format)) return *wrong;
    return WriteTarget{std::move(target), std::get<std::string>(std::move(format))};
}

Checked<Written> write_to_target(const WriteTarget& target, std::span<const std::uint8_t> bytes,
                                 const common::TempNameSource& names) {
    // The target's format may still be "exr", which writable_target lets through.
    if (!is_writable_format(target.format)) return Refusal{NOT_WRITABLE_FORMAT_TEXT};
    if (bytes.size() > MAX_IMAGE_FILE_BYTES) return Refusal{TOO_LARGE_TO_WRITE_TEXT};
    if (auto refusal = check_image_bytes(target.format, bytes)) return std::move(*refusal);
    return write_checked(target.path, bytes, names);
}

Checked<ImageRead> read_image_at(std::string_view path, app::ImageFiles& image_files) {
    if (auto refusal = check_absolute_path(path)) return std::move(*refusal);
    auto canonical = canonical_path(std::string(path));
    if (const Refusal* refusal = refusal_of(canonical)) return *refusal;
    // From here on only the resolved path counts: a link "a.png" to "b.webp" is read as WebP and
    // listed under the real name.
    std::string real = std::get<std::string>(std::move(canonical));
    const auto format = image_format_from_path(real);
    if (const Refusal* refusal = refusal_of(format)) return *refusal;
    common::FileRead read = common::read_regular_file(real, MAX_IMAGE_FILE_BYTES);
    // Tested before ok() so that an oversized file gets its own text instead of a general read
    // error.
    if (read.too_large) return Refusal{TOO_LARGE_TO_READ_TEXT};
    if (!read.ok()) return Refusal{std::move(read.error)};
    // Listing is what permits later writes, so it waits until the format and the read have
    // succeeded. It must also come before real is moved away below.
    image_files.insert(real);
    return ImageRead{std::move(real), std::move(read.bytes)};
}

Checked<Written> write_image_file(std::string_view path, std::string_view data, const app::ImageFiles& image_files,
                                  const common::TempNameSource& names) {
    auto target = writable_target(path, image_files);
    if (const Refusal* refusal = refusal_of(target)) return *refusal;
    const WriteTarget& checked = std::get<WriteTarget>(target);
    auto bytes = decode_checked_image(checked.format, data);
    if (const Refusal* refusal = refusal_of(bytes)) return *refusal;
    // This skips write_to_target because decoding has already made the same checks. The size holds
    // too: 419,430,400 Base64 characters carry at most 314,572,800 bytes.
    return write_checked(checked.path, std::get<std::vector<std::uint8_t>>(bytes), names);
}

Checked<Written> write_image_bytes(std::string_view path, std::span<const std::uint8_t> bytes,
                                   const app::ImageFiles& image_files, const common::TempNameSource& names) {
    auto target = writable_target(path, image_files);
    if (const Refusal* refusal = refusal_of(target)) return *refusal;
    return write_to_target(std::get<WriteTarget>(target), bytes, names);
}

}  // namespace files
