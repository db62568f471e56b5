/*
 * Works on the path text alone and never touches the file system. A path is cut into components,
 * the last one gives the file name, and the name's extension gives the format. The string views
 * returned point into the caller's path, which must outlive them.
 */
#include "files/image_format.hpp"

#include <array>
#include <utility>

#include "common/utf8.hpp"

namespace files {

std::vector<std::string_view> path_components(std::string_view path) {
    std::vector<std::string_view> components;
    // "/a//./b/" gives "a" and "b": the empty pieces and the "." are dropped, and the loop ends
    // once the text after the last slash is empty.
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (!component.empty() && component != ".") components.push_back(component);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

std::optional<std::string_view> file_name_of(std::string_view path) {
    const auto components = path_components(path);
    if (components.empty() || components.back() == "..") return std::nullopt;
    return components.back();
}

std::optional<std::string> image_format_of(std::string_view path) {
    const auto name = file_name_of(path);
    if (!name) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    // A name whose only dot comes first, such as ".png", counts as having no extension.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = name->substr(dot + 1);
    if (!common::is_valid_utf8(extension)) return std::nullopt;
    std::string lowered(extension);
    for (char& c : lowered) {
        // Only ASCII letters are lowered, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> formats{{
        {"png", "png"}, {"jpg", "jpg"}, {"jpeg", "jpg"}, {"webp", "webp"}, {"exr", "exr"}, {"oxap", "oxap"},
    }};
    for (const auto& [known, format] : formats) {
        if (lowered == known) return std::string(format);
    }
    return std::nullopt;
}

Checked<std::string> image_format_from_path(std::string_view path) {
    if (auto format = image_format_of(path)) return *format;
    return Refusal{NOT_AN_IMAGE_NAME_TEXT};
}

// "exr" is missing on purpose of the rules: image_format_of knows it, so it can be read, but
// writes refuse it.
bool is_writable_format(std::string_view format) {
    return format == "png" || format == "jpg" || format == "webp" || format == "oxap";
}

std::optional<Refusal> check_absolute_path(std::string_view path) {
    // A NUL is looked for first, so a relative path that holds one gets the NUL text.
    if (path.find('\0') != std::string_view::npos) return Refusal{NUL_IN_PATH_TEXT};
    if (!path.starts_with('/')) return Refusal{NOT_ABSOLUTE_TEXT};
    return std::nullopt;
}

}  // namespace files
