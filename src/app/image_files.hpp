// The allow-list of paths this run has read natively or accepted from a
// save dialog; native writes go only to these. Entries are only added.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace app {

class ImageFiles {
public:
    // Paths are the system's bytes, compared component by component:
    // repeated "/" and "." components make no difference, letter case does.
    void insert(std::string_view path);
    bool contains(std::string_view path) const;

    // True when text is the lossy UTF-8 form of an entry that is not valid
    // UTF-8 itself: the page was given a path it cannot hand back.
    bool holds_lossy_form_of(std::string_view text) const;

private:
    mutable std::mutex mutex_;
    std::unordered_set<std::string> paths_;
};

}  // namespace app
