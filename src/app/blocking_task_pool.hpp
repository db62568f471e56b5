// Worker threads for work that blocks: file input and output and the file
// dialogs, which wait while the main thread runs them. A task never waits
// behind another one: when no worker is idle a new one starts, and idle
// workers end after a while.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace app {

class BlockingTaskPool {
public:
    explicit BlockingTaskPool(std::size_t max_workers = 64,
                              std::chrono::milliseconds idle_timeout = std::chrono::seconds(10));
    ~BlockingTaskPool();
    BlockingTaskPool(const BlockingTaskPool&) = delete;
    BlockingTaskPool& operator=(const BlockingTaskPool&) = delete;

    // Queues the task. Tasks still queued when the pool is destroyed are
    // dropped unrun (their replies reject on destruction).
    void run(std::function<void()> task);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace app
