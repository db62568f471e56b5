// Running numbered pieces of one job on every core.
#pragma once

#include <cstddef>
#include <functional>

namespace common {

// The hardware's thread count, at least 1.
unsigned hardware_threads() noexcept;

// Runs task(0) to task(count - 1), each exactly once, on up to `threads`
// threads (0: hardware_threads()), the calling thread among them, and
// returns when all have finished. Pieces are handed out in order as threads
// become free. A thread that cannot be started only means fewer threads.
// The first exception a task throws is rethrown here once every thread
// has stopped; pieces not yet started then do not run.
void run_parallel(std::size_t count, const std::function<void(std::size_t)>& task, unsigned threads = 0);

}  // namespace common
