// File bytes on their way between a file command and the page, held under
// a one-time token so they travel as raw bytes over the file-transfer
// scheme instead of as Base64 text inside a command.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

class TransferStash {
public:
    // At most max_entries are held, and none longer than max_age: a page
    // that never fetches what it asked for cannot make the program grow.
    explicit TransferStash(std::size_t max_entries = 4, std::chrono::seconds max_age = std::chrono::seconds(120));

    // A new token of 32 hexadecimal characters from the system's entropy source.
    std::string put(std::vector<std::uint8_t> bytes);

    // The bytes, once; nothing for an unknown, taken or expired token.
    std::optional<std::vector<std::uint8_t>> take(std::string_view token);

private:
    struct Entry {
        std::string token;
        std::vector<std::uint8_t> bytes;
        std::chrono::steady_clock::time_point stored;
    };
    void drop_expired(std::chrono::steady_clock::time_point now);

    std::size_t max_entries_;
    std::chrono::seconds max_age_;
    std::mutex mutex_;
    std::deque<Entry> entries_;
};

}  // namespace files
