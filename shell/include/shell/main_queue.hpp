// A first-in first-out queue of tasks for the main thread.
//
// Any thread posts; the main thread runs the tasks in the order they were
// posted. A task is never run inline by post(), not even on the main thread,
// so nothing reaches the platform before its event loop runs it. The wake-up
// hook is told when the queue goes from empty to non-empty; the backend uses
// it to schedule run_pending() on its loop.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace shell {

class MainQueue {
public:
    using Task = std::function<void()>;
    using Wake = std::function<void()>;

    explicit MainQueue(Wake wake);
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Queues task behind every task posted before it. False when the queue
    // is closed: the task is then destroyed without running.
    bool post(Task task);

    // Main thread: runs the tasks queued at the time of the call, in order.
    // Tasks they post run on the next call. A task that throws is reported on
    // stderr and the others still run. Returns how many tasks ran.
    std::size_t run_pending();

    // Refuses later posts and destroys the tasks still queued, outside the
    // lock, so a task whose destruction posts again cannot deadlock.
    void close();

    bool closed() const;

private:
    Wake wake_;
    mutable std::mutex mutex_;
    std::deque<Task> tasks_;
    bool wake_pending_ = false;
    bool closed_ = false;
};

}  // namespace shell
