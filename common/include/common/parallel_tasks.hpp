// Running numbered pieces of one job on every core.
#pragma once

#include <cstddef>
#include <functional>

namespace common {

// The hardware's thread count, at least 1.
unsigned hardware_threads() noexcept;

// Runs task(0) to task(count - 1), each exactly once, on up to `threads`
// helper threads (0: hardware_threads()) and returns when all have
// finished. The helpers run at a lower priority (niceness + 10), so that
// work on every core leaves the threads that draw and answer input their
// turn. Pieces are handed out in order as threads become free. A thread
// that cannot be started only means fewer threads (none: the calling
// thread does the work).
// The first exception a task throws is rethrown here once every thread
// has stopped; pieces not yet started then do not run.
void run_parallel(std::size_t count, const std::function<void(std::size_t)>& task, unsigned threads = 0);

}  // namespace common
