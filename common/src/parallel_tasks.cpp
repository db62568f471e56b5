#include "common/parallel_tasks.hpp"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace common {

unsigned hardware_threads() noexcept { return std::max(1u, std::thread::hardware_concurrency()); }

namespace {

// Below the threads that draw the window and answer input: work spread
// over every core must not starve them.
constexpr int BACKGROUND_NICENESS = 10;

void run_in_background() {
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) (void)::setpriority(PRIO_PROCESS, thread, std::min(19, now + BACKGROUND_NICENESS));
}

}  // namespace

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
    // Every piece runs on a helper thread of its own lowered priority; the
    // calling thread only waits, keeping its own priority.
    std::vector<std::thread> helpers;
    helpers.reserve(wanted);
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            helpers.emplace_back([&] {
                run_in_background();
                work();
            });
        } catch (const std::system_error&) {
            break;
        }
    }
    if (helpers.empty()) work();
    for (auto& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace common
