// File bytes on their way between a file command and the page, held under
// a one-time token so they travel as raw bytes over the file-transfer
// scheme instead of as Base64 text inside a command. Large bytes may come
// in parts sent at the same time: a reserved entry fills part by part and
// can be taken once every byte has arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace files {

class TransferStash {
public:
    // At most max_entries are held, and none longer than max_age: a page
    // that never fetches what it asked for cannot make the program grow.
    explicit TransferStash(std::size_t max_entries = 32, std::chrono::seconds max_age = std::chrono::seconds(120));

    // A new token of 32 hexadecimal characters from the system's entropy source.
    std::string put(std::vector<std::uint8_t> bytes);

    // A token for size bytes that arrive through put_part.
    std::string reserve(std::size_t size);

    enum class PartOutcome { Stored, UnknownToken, OutOfRange };
    // Copies bytes into the reserved entry at offset. OutOfRange, changing
    // nothing, for a part that runs past the end or overlaps a part already
    // given. Parts of one entry may arrive on several threads at once.
    PartOutcome put_part(std::string_view token, std::size_t offset, std::span<const std::uint8_t> bytes);

    // The bytes, once, when all of them have arrived; nothing for an
    // unknown, taken, expired or still incomplete token.
    std::optional<std::vector<std::uint8_t>> take(std::string_view token);

private:
    struct Upload {
        std::vector<std::uint8_t> bytes;
        std::vector<std::pair<std::size_t, std::size_t>> parts;  // [start, end) claimed
        std::size_t received = 0;                                 // bytes copied in
    };
    struct Entry {
        std::string token;
        std::shared_ptr<Upload> upload;
        std::chrono::steady_clock::time_point stored;
    };
    std::string store(std::shared_ptr<Upload> upload);
    void drop_expired(std::chrono::steady_clock::time_point now);
    Entry* find(std::string_view token);

    std::size_t max_entries_;
    std::chrono::seconds max_age_;
    std::mutex mutex_;
    std::deque<Entry> entries_;
};

}  // namespace files
