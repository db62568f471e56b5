/*
 * Resolves paths against the real file system, so the answers hold only for the moment of the
 * call. validate_image_path resolves just the folder, which lets it accept a file that does not
 * exist yet, while canonical_path resolves the whole path and needs it to exist.
 */
#include "files/image_paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include "common/os_error.hpp"
#include "files/image_format.hpp"

namespace files {

namespace {

// The canonical form, or nothing with error_number set.
std::optional<std::string> resolved(const std::string& path, int& error_number) {
    // Given a null buffer, realpath allocates the result with malloc, hence std::free as the
    // deleter.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        // errno is copied at once, before another call can change it.
        error_number = errno;
        return std::nullopt;
    }
    return std::string(real.get());
}

}  // namespace

Checked<std::string> canonical_path(const std::string& path) {
    int error_number = 0;
    if (auto real = resolved(path, error_number)) return std::move(*real);
    return Refusal{common::os_error_text(error_number)};
}

Checked<std::string> validate_image_path(std::string_view path) {
    if (auto refusal = check_absolute_path(path)) return std::move(*refusal);
    const auto components = path_components(path);
    if (components.empty()) return Refusal{"Choose a folder."};
    std::string folder;
    // Joins all but the last component: "/a/b/c.png" gives "/a/b", and "/c.png" gives an empty
    // folder, which is taken as "/" below.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        folder += '/';
        folder += components[i];
    }
    int error_number = 0;
    std::optional<std::string> canonical = resolved(folder.empty() ? std::string("/") : folder, error_number);
    if (!canonical) return Refusal{common::os_error_text(error_number)};
    // realpath also resolves a file; a file cannot hold another.
    struct stat info {};
    if (::stat(canonical->c_str(), &info) != 0) return Refusal{common::os_error_text(errno)};
    if (!S_ISDIR(info.st_mode)) return Refusal{common::os_error_text(ENOTDIR)};
    const std::string_view name = components.back();
    // Checked after the folder, so a missing folder is reported first.
    if (name == "..") return Refusal{"Choose a filename."};
    // A canonical folder ends in "/" only when it is the root.
    std::string validated = *canonical;
    // "/" and "c.png" give "/c.png", not "//c.png".
    if (validated.empty() || validated.back() != '/') validated.push_back('/');
    validated.append(name);
    return validated;
}

}  // namespace files
