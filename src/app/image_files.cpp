/*
 * Keeps a set of path keys behind a mutex and answers whether a path is among them. Insertion and
 * both lookups build their key with the same function, so spellings are matched as text, without
 * asking the file system.
 */
#include "app/image_files.hpp"

#include "common/utf8.hpp"

namespace app {
namespace {

// One spelling per path: its components joined by single slashes.
std::string key_of(std::string_view path) {
    // "/a//./b/" becomes "/a/b", while ".." is kept as an ordinary component.
    std::string key;
    key.reserve(path.size());
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (!component.empty() && component != ".") {
            key += '/';
            key += component;
        }
        // Needed to end the loop: npos + 1 wraps to 0, so the prefix would never shrink.
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return key;
}

}  // namespace

void ImageFiles::insert(std::string_view path) {
    std::string key = key_of(path);
    const std::lock_guard lock(mutex_);
    paths_.insert(std::move(key));
}

bool ImageFiles::contains(std::string_view path) const {
    const std::string key = key_of(path);
    const std::lock_guard lock(mutex_);
    return paths_.contains(key);
}

bool ImageFiles::holds_lossy_form_of(std::string_view text) const {
    const std::string key = key_of(text);
    const std::lock_guard lock(mutex_);
    for (const std::string& path : paths_) {
        // A valid entry is its own lossy form, so it is passed over.
        if (!common::is_valid_utf8(path) && common::to_lossy_utf8(path) == key) return true;
    }
    return false;
}

}  // namespace app
