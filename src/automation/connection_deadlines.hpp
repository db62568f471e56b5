// Time limits for the phases of the endpoint's connections. The threads
// that serve them block in plain socket reads and writes; when a phase runs
// past its limit, its socket is shut down here, which wakes the blocked
// thread with an end of input (or a failed write).
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace automation {

class ConnectionDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    ConnectionDeadlines();
    ~ConnectionDeadlines();
    ConnectionDeadlines(const ConnectionDeadlines&) = delete;
    ConnectionDeadlines& operator=(const ConnectionDeadlines&) = delete;

    // Watches the socket fd until forget(fd); at the deadline it is shut
    // down with how (SHUT_RD leaves the connection able to answer,
    // SHUT_RDWR does not). fd stays open at least until forget returns.
    void watch(int fd, Clock::time_point deadline, int how);

    // Stops watching fd: true when its deadline had come and it was shut
    // down.
    bool forget(int fd);

private:
    struct Watched {
        Clock::time_point deadline;
        int how;
        bool expired = false;
    };
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::map<int, Watched> watched_;
    std::thread thread_;
};

}  // namespace automation
