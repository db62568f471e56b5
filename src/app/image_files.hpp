// The allow-list of paths this run has read natively or accepted from a
// save dialog; native writes go only to these. Entries are only added.
#pragma once

#include <filesystem>
#include <mutex>
#include <set>

namespace app {

class ImageFiles {
public:
    void insert(std::filesystem::path canonical_path);

    // Paths are compared component by component.
    bool contains(const std::filesystem::path& canonical_path) const;

private:
    mutable std::mutex mutex_;
    std::set<std::filesystem::path> paths_;
};

}  // namespace app
