/*
 * Joins the parts of a project into one contiguous buffer, because the checks and the atomic write
 * in write_to_target take a single span. The path and the total size are settled before that
 * buffer is allocated.
 */
#include "files/project_write.hpp"

#include <cstring>

#include "files/image_format.hpp"

namespace files {

Checked<Written> write_project_parts(std::string_view path, std::span<const std::uint8_t> lead,
                                     const std::vector<std::vector<std::uint8_t>>& streams, const app::ImageFiles& image_files,
                                     const common::TempNameSource& names) {
    auto target = writable_target(path, image_files);
    if (const Refusal* refusal = refusal_of(target)) return *refusal;
    const WriteTarget& checked = std::get<WriteTarget>(target);
    if (checked.format != "oxap") return Refusal{NOT_A_PROJECT_PATH_TEXT};
    std::uint64_t total = lead.size();
    for (const auto& stream : streams) total += stream.size();
    if (total > MAX_IMAGE_FILE_BYTES) return Refusal{PROJECT_TOO_LARGE_TEXT};
    std::vector<std::uint8_t> file(static_cast<std::size_t>(total));
    std::size_t at = 0;
    // An empty part may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!lead.empty()) std::memcpy(file.data(), lead.data(), lead.size());
    at += lead.size();
    for (const auto& stream : streams) {
        if (!stream.empty()) std::memcpy(file.data() + at, stream.data(), stream.size());
        at += stream.size();
    }
    // The header check runs on the joined bytes, so a lead without any data after its header is
    // refused.
    return write_to_target(checked, file, names);
}

}  // namespace files
