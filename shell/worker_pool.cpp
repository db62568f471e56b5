/*
 * Runs queued tasks on a fixed set of threads. submit appends under the mutex and wakes one
 * worker; work takes tasks from the front and runs them unlocked. shutdown sets the stop flag,
 * discards what is still queued and joins the threads.
 */
#include "shell/worker_pool.hpp"

#include <exception>
#include <iostream>
#include <system_error>
#include <utility>

namespace shell {

WorkerPool::WorkerPool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads still work; none makes submit() refuse
        }
    }
}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::submit(Task task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || threads_.empty()) return false;
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::shutdown() {
    // Holds the discarded tasks so that they are destroyed after the lock is released; a
    // destructor that calls submit then gets false instead of a deadlock.
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(tasks_);
    }
    wake_.notify_all();
    dropped.clear();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::work() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            // Tested before the queue, so a stopping worker takes no further task.
            if (stopping_) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            task();
        } catch (const std::exception& error) {
            std::cerr << "oxapaint: a background task failed: " << error.what() << '\n';
        } catch (...) {
            std::cerr << "oxapaint: a background task failed\n";
        }
    }
}

}  // namespace shell
