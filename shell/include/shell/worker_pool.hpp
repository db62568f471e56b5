// A few worker threads for the shell's own background work: scheme
// handlers and the hand-over of later launches. Long waits belong elsewhere.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class WorkerPool {
public:
    using Task = std::function<void()>;

    explicit WorkerPool(std::size_t threads);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();

    // False after shutdown() or when no thread could be started; the task is
    // then destroyed without running.
    bool submit(Task task);

    // Refuses new tasks, destroys those not yet started and waits for the
    // running ones. Safe to call twice.
    void shutdown();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace shell
