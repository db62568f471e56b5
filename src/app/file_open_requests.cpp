/*
 * Turns file arguments into text paths and holds them in batches until a consumer drains them.
 * Paths are resolved before the lock is taken, so the mutex guards only the queue.
 */
#include "app/file_open_requests.hpp"

#include <utility>

#include "common/utf8.hpp"

namespace app {

std::string resolve_open_path(std::string_view base, std::string_view path) {
    if (path.starts_with('/')) return common::to_lossy_utf8(path);
    std::string joined(base);
    // Base "/a" and base "/a/" both turn "b" into "/a/b"; an empty path gives "/a/".
    if (!joined.empty() && !joined.ends_with('/')) joined += '/';
    joined += path;
    return common::to_lossy_utf8(joined);
}

void FileOpenRequests::push_open_batch(const std::vector<std::string>& paths, std::string_view base) {
    if (paths.empty()) return;
    OpenBatch batch;
    batch.reserve(paths.size());
    for (const std::string& path : paths) batch.push_back(resolve_open_path(base, path));
    const std::lock_guard lock(mutex_);
    batches_.push_back(std::move(batch));
}

std::vector<OpenBatch> FileOpenRequests::take_all() {
    const std::lock_guard lock(mutex_);
    return std::exchange(batches_, {});
}

}  // namespace app
