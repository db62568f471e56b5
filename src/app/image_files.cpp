#include "app/image_files.hpp"

namespace app {

void ImageFiles::insert(std::filesystem::path canonical_path) {
    const std::lock_guard lock(mutex_);
    paths_.insert(std::move(canonical_path));
}

bool ImageFiles::contains(const std::filesystem::path& canonical_path) const {
    const std::lock_guard lock(mutex_);
    return paths_.contains(canonical_path);
}

}  // namespace app
