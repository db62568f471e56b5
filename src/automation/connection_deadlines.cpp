/*
 * Runs one thread that sleeps until the earliest deadline among the watched sockets and shuts down
 * those that are due. The serving threads bracket each blocking phase with watch and forget, and
 * forget tells them whether the limit was hit.
 */
#include "automation/connection_deadlines.hpp"

#include <sys/socket.h>

namespace automation {

ConnectionDeadlines::ConnectionDeadlines() : thread_([this] { run(); }) {}

ConnectionDeadlines::~ConnectionDeadlines() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ConnectionDeadlines::watch(int fd, Clock::time_point deadline, int how) {
    {
        const std::lock_guard lock(mutex_);
        // Replaces any earlier entry for fd and clears its expired mark.
        watched_[fd] = Watched{deadline, how};
    }
    // The new deadline may come before the one the thread is sleeping towards, so it must wake and
    // choose again.
    changed_.notify_all();
}

bool ConnectionDeadlines::forget(int fd) {
    const std::lock_guard lock(mutex_);
    const auto found = watched_.find(fd);
    if (found == watched_.end()) return false;
    const bool expired = found->second.expired;
    watched_.erase(found);
    return expired;
}

void ConnectionDeadlines::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const auto now = Clock::now();
        auto next = Clock::time_point::max();
        for (auto& [fd, watched] : watched_) {
            // An expired entry stays until forget collects the result, but is not shut down twice.
            if (watched.expired) continue;
            if (watched.deadline <= now) {
                // Under the lock: forget cannot return, and the owner cannot
                // close fd, while it is shut down here.
                ::shutdown(fd, watched.how);
                watched.expired = true;
            } else if (watched.deadline < next) {
                next = watched.deadline;
            }
        }
        if (next == Clock::time_point::max()) {
            changed_.wait(lock);
        } else {
            changed_.wait_until(lock, next);
        }
    }
}

}  // namespace automation
