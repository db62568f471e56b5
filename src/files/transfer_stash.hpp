// File bytes on their way between a file command and the page, held under
// a one-time token so they travel as raw bytes over the file-transfer
// scheme instead of as Base64 text inside a command.
//
// Big uploads may arrive in parts on several requests at once (reserve, then
// put_part), so the page can keep more than one request under way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace files {

class TransferStash {
public:
    // At most max_entries holding at most max_bytes together are held (the
    // oldest go first), and none longer than max_age: a page that never
    // fetches what it asked for cannot make the program grow. A project
    // save keeps one stream per layer (up to 1024) until its write.
    // Expired bytes are freed by a sweeper thread of the stash's own, so
    // they go on time even when no further transfer comes along.
    explicit TransferStash(std::size_t max_entries = 4096, std::uint64_t max_bytes = std::uint64_t{2} << 30,
                           std::chrono::milliseconds max_age = std::chrono::seconds(120));
    ~TransferStash();
    TransferStash(const TransferStash&) = delete;
    TransferStash& operator=(const TransferStash&) = delete;

    // A new token of 32 hexadecimal characters from the system's entropy
    // source; the bytes can be taken `takes` times (a command and the page
    // may both need them), each but the last take getting a copy.
    std::string put(std::vector<std::uint8_t> bytes, unsigned takes = 1);

    // A token for size bytes that arrive through put_part.
    std::string reserve(std::size_t size);

    enum class PartOutcome { Stored, UnknownToken, OutOfRange };
    // Copies bytes into the reserved entry at offset. OutOfRange, changing
    // nothing, for a part that runs past the end or overlaps a part already
    // given. Parts of one entry may arrive on several threads at once.
    PartOutcome put_part(std::string_view token, std::size_t offset, std::span<const std::uint8_t> bytes);

    // The bytes, when all of them have arrived and takes are left; nothing
    // for an unknown, used up, expired or still incomplete token.
    std::optional<std::vector<std::uint8_t>> take(std::string_view token);

    // take, but bytes still arriving are waited for until deadline: nothing
    // for an unknown, used up, expired or abandoned token, or when the
    // deadline passes first. For bytes that one side fills while the other
    // already asks for them.
    std::optional<std::vector<std::uint8_t>> take_when_complete(std::string_view token,
                                                                std::chrono::steady_clock::time_point deadline);

    // Drops the entry under token; whoever waits for it gives up.
    void abandon(std::string_view token);

    // The bytes held at this moment.
    std::size_t held_bytes() const;

private:
    struct Upload {
        std::vector<std::uint8_t> bytes;
        unsigned takes = 1;
        std::vector<std::pair<std::size_t, std::size_t>> parts;  // [start, end) claimed
        std::size_t received = 0;                                 // bytes copied in
    };
    struct Entry {
        std::string token;
        std::shared_ptr<Upload> upload;
        std::chrono::steady_clock::time_point stored;
    };
    using Entries = std::deque<Entry>;

    std::string store(std::shared_ptr<Upload> upload);
    Entries::iterator find(std::string_view token);
    // Takes the complete entry at found under the lock.
    std::vector<std::uint8_t> take_found(Entries::iterator found);
    // Moves entries out under the lock, so that their buffers are freed
    // after it is released.
    void drop_front(Entries& dropped);
    Entries take_expired(std::chrono::steady_clock::time_point now);
    void sweep();

    const std::size_t max_entries_;
    const std::uint64_t max_bytes_;
    const std::chrono::milliseconds max_age_;
    std::uint64_t held_bytes_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    Entries entries_;  // oldest first
    std::thread sweeper_;
};

}  // namespace files
