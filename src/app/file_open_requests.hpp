// The queue of file batches waiting for the page: the launch's own files,
// then those of later launches. The page takes them all with
// take_open_files after the event "oxa-open-files".
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace app {

using OpenBatch = std::vector<std::string>;

// A relative or empty path joined to base ("" leaves it unchanged), then
// taken as text. Not normalised: ".." stays.
std::string resolve_open_path(std::string_view base, std::string_view path);

class FileOpenRequests {
public:
    // Resolves every path against base and queues the batch; an empty batch
    // queues nothing.
    void push_open_batch(const std::vector<std::string>& paths, std::string_view base);

    // Every queued batch, oldest first; the queue is empty afterwards.
    std::vector<OpenBatch> take_all();

private:
    std::mutex mutex_;
    std::vector<OpenBatch> batches_;
};

}  // namespace app
