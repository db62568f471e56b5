// File bytes on their way between a file command and the page, held under
// a one-time token so they travel as raw bytes over the file-transfer
// scheme instead of as Base64 text inside a command.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace files {

class TransferStash {
public:
    // At most max_entries are held, and none longer than max_age: a page
    // that never fetches what it asked for cannot make the program grow.
    // Expired bytes are freed by a sweeper thread of the stash's own, so
    // they go on time even when no further transfer comes along.
    explicit TransferStash(std::size_t max_entries = 4,
                           std::chrono::milliseconds max_age = std::chrono::seconds(120));
    ~TransferStash();
    TransferStash(const TransferStash&) = delete;
    TransferStash& operator=(const TransferStash&) = delete;

    // A new token of 32 hexadecimal characters from the system's entropy source.
    std::string put(std::vector<std::uint8_t> bytes);

    // The bytes, once; nothing for an unknown, taken or expired token.
    std::optional<std::vector<std::uint8_t>> take(std::string_view token);

    // The bytes held at this moment.
    std::size_t held_bytes() const;

private:
    struct Entry {
        std::string token;
        std::vector<std::uint8_t> bytes;
        std::chrono::steady_clock::time_point stored;
    };
    using Entries = std::deque<Entry>;

    // Moves the expired entries out, so that their buffers are freed after
    // the lock is released.
    Entries take_expired(std::chrono::steady_clock::time_point now);
    void sweep();

    const std::size_t max_entries_;
    const std::chrono::milliseconds max_age_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    Entries entries_;  // oldest first
    std::thread sweeper_;
};

}  // namespace files
