/*
 * Runs numbered tasks on the calling thread and a set of helpers, which draw the next index from a
 * shared counter until none is left. After an exception no new tasks start, but running ones
 * finish, and the first exception caught is rethrown once all helpers are joined.
 */
#include "common/parallel_tasks.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace common {

// The library may report 0 when the number is unknown.
unsigned hardware_threads() noexcept { return std::max(1u, std::thread::hardware_concurrency()); }

void run_parallel(std::size_t count, const std::function<void(std::size_t)>& task, unsigned threads) {
    if (count == 0) return;
    const std::size_t wanted = std::min<std::size_t>(count, threads == 0 ? hardware_threads() : threads);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    const auto work = [&] {
        for (;;) {
            if (failed.load(std::memory_order_relaxed)) return;
            const std::size_t piece = next.fetch_add(1, std::memory_order_relaxed);
            if (piece >= count) return;
            try {
                task(piece);
            } catch (...) {
                const std::lock_guard lock(failure_mutex);
                if (!failure) failure = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    // Reserved up front so that the vector cannot fail to grow while it holds running threads.
    helpers.reserve(wanted - 1);
    for (std::size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer helpers are enough, as the calling thread shares the same counter.
            break;
        }
    }
    work();
    for (auto& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace common
