#include "app/blocking_task_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace app {

struct BlockingTaskPool::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::size_t workers = 0;
    std::size_t idle = 0;
    std::size_t max_workers = 0;
    std::chrono::milliseconds idle_timeout{};
    bool stopping = false;
};

namespace {

void work(const std::shared_ptr<BlockingTaskPool::State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        ++state->idle;
        const bool woke = state->wake.wait_for(lock, state->idle_timeout,
                                               [&] { return state->stopping || !state->tasks.empty(); });
        --state->idle;
        if (state->stopping || !woke) break;
        auto task = std::move(state->tasks.front());
        state->tasks.pop_front();
        lock.unlock();
        task();
        task = nullptr;  // captured replies answer before the worker waits again
        lock.lock();
    }
    --state->workers;
}

}  // namespace

BlockingTaskPool::BlockingTaskPool(std::size_t max_workers, std::chrono::milliseconds idle_timeout)
    : state_(std::make_shared<State>()) {
    state_->max_workers = max_workers == 0 ? 1 : max_workers;
    state_->idle_timeout = idle_timeout;
}

BlockingTaskPool::~BlockingTaskPool() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->tasks);
    }
    state_->wake.notify_all();
    // Workers are detached and keep the state alive: a task blocked in a
    // dialog must not hold up the end of the process.
}

void BlockingTaskPool::run(std::function<void()> task) {
    bool start_worker = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
        if (state_->idle < state_->tasks.size() && state_->workers < state_->max_workers) {
            ++state_->workers;
            start_worker = true;
        }
    }
    if (!start_worker) {
        state_->wake.notify_one();
        return;
    }
    try {
        std::thread([state = state_] { work(state); }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: with no worker at all the task is dropped,
        // so its reply rejects instead of waiting for ever.
        std::function<void()> dropped;
        const std::lock_guard lock(state_->mutex);
        if (--state_->workers == 0 && !state_->tasks.empty()) {
            dropped = std::move(state_->tasks.back());
            state_->tasks.pop_back();
        }
    }
}

}  // namespace app
