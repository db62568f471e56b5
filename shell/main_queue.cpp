/*
 * Collects tasks under a lock and runs them in posting order on whichever thread calls
 * run_pending; post asks for that call through the wake callback, and close drops what has not
 * run.
 */
#include "shell/main_queue.hpp"

#include <exception>
#include <iostream>
#include <utility>

namespace shell {

MainQueue::MainQueue(Wake wake) : wake_(std::move(wake)) {}

bool MainQueue::post(Task task) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;  // task dies here, after the lock is released
        tasks_.push_back(std::move(task));
        // Three posts before the next run give one wake, since that run takes all three.
        if (!wake_pending_) {
            wake_pending_ = true;
            wake = true;
        }
    }
    if (wake && wake_) wake_();
    return true;
}

std::size_t MainQueue::run_pending() {
    std::deque<Task> batch;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return 0;
        // A task posted while this batch runs waits for the next one and causes a fresh wake.
        batch.swap(tasks_);
        wake_pending_ = false;
    }
    std::size_t ran = 0;
    for (auto& task : batch) {
        if (closed()) break;  // a task closed the queue: the rest are dropped
        try {
            task();
        } catch (const std::exception& error) {
            std::cerr << "oxapaint: a main-thread task failed: " << error.what() << '\n';
        } catch (...) {
            std::cerr << "oxapaint: a main-thread task failed\n";
        }
        ++ran;
    }
    return ran;
}

void MainQueue::close() {
    std::deque<Task> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(tasks_);
    }
    // Destroyed unlocked, as a task's destructor may call back into the queue.
    dropped.clear();
}

bool MainQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace shell
