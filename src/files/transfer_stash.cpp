/*
 * Keeps byte buffers in memory under random tokens until they are taken, abandoned, pushed out by
 * newer ones or too old. put and reserve both enter through store; put_part fills a reserved
 * buffer, and take or take_when_complete hands it out once the received count equals its size. One
 * mutex guards the deque, the byte total and the upload counters, and one condition variable wakes
 * both the sweeper thread and waiting takers. Dropped entries are moved out under the lock and
 * freed after it.
 */
#include "files/transfer_stash.hpp"

#include <algorithm>
#include <cstring>

#include "common/secret_token.hpp"

namespace files {

// The sweeper starts inside the initializer list and uses the mutex, the condition variable and
// the deque right away, so sweeper_ must stay the last member declared.
TransferStash::TransferStash(std::size_t max_entries, std::uint64_t max_bytes, std::chrono::milliseconds max_age)
    : max_entries_(max_entries), max_bytes_(max_bytes), max_age_(max_age), sweeper_([this] { sweep(); }) {}

TransferStash::~TransferStash() {
    {
        // Set under the mutex so that the change cannot fall between the sweeper's check of
        // stopping_ and its wait; the notification would then be lost and join would hang.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    sweeper_.join();
}

void TransferStash::drop_front(Entries& dropped) {
    // The caller holds mutex_ and has checked that the deque is not empty. The size is read before
    // the move, which leaves the entry's pointer null.
    held_bytes_ -= entries_.front().upload->bytes.size();
    dropped.push_back(std::move(entries_.front()));
    entries_.pop_front();
}

TransferStash::Entries TransferStash::take_expired(std::chrono::steady_clock::time_point now) {
    Entries expired;
    while (!entries_.empty() && now - entries_.front().stored >= max_age_) drop_front(expired);
    return expired;
}

void TransferStash::sweep() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (entries_.empty()) {
            changed_.wait(lock);
            continue;
        }
        // Entries are stored oldest first: the front expires next.
        const auto next_expiry = entries_.front().stored + max_age_;
        // A notification can mean a new front, an emptied deque or shutdown, so all of it is
        // checked again; only a timeout goes on to expiry.
        if (changed_.wait_until(lock, next_expiry) == std::cv_status::no_timeout) continue;
        Entries expired = take_expired(std::chrono::steady_clock::now());
        lock.unlock();
        expired.clear();  // large buffers are freed without the lock
        lock.lock();
    }
}

TransferStash::Entries::iterator TransferStash::find(std::string_view token) {
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
}

std::string TransferStash::store(std::shared_ptr<Upload> upload) {
    std::string token = common::random_hex_token(16);
    const std::uint64_t size = upload->bytes.size();
    Entries dropped;  // declared first: freed after the lock is released
    {
        const auto now = std::chrono::steady_clock::now();
        const std::lock_guard lock(mutex_);
        dropped = take_expired(now);
        // With a limit of 100 bytes, entries of 60 and 30 held and 50 coming in, 90 + 50 is too
        // much; dropping the 60 leaves 30 + 50 = 80, and the loop stops.
        while (!entries_.empty() && (entries_.size() >= max_entries_ || held_bytes_ + size > max_bytes_)) {
            drop_front(dropped);
        }
        held_bytes_ += size;
        entries_.push_back({token, std::move(upload), now});
    }
    // The sweeper may be waiting without a timeout on an empty stash, and a taker may be waiting
    // for an entry that was just pushed out, so all waiters are woken.
    changed_.notify_all();
    return token;
}

std::string TransferStash::put(std::vector<std::uint8_t> bytes, unsigned takes) {
    auto upload = std::make_shared<Upload>();
    // Read before the move empties the source vector. The equal counts make the entry complete
    // from the start.
    upload->received = bytes.size();
    upload->bytes = std::move(bytes);
    // A count of zero would wrap around at the decrement in take_found and leave the entry
    // takeable almost without end.
    upload->takes = std::max(1u, takes);
    return store(std::move(upload));
}

std::string TransferStash::reserve(std::size_t size) {
    auto upload = std::make_shared<Upload>();
    // The full size counts towards the byte limit before any part arrives. received stays 0, so a
    // reservation of 0 bytes is complete at once.
    upload->bytes.resize(size);
    return store(std::move(upload));
}

TransferStash::PartOutcome TransferStash::put_part(std::string_view token, std::size_t offset,
                                                   std::span<const std::uint8_t> bytes) {
    std::shared_ptr<Upload> upload;
    Entries expired;  // declared first: freed after the lock is released
    {
        const std::lock_guard lock(mutex_);
        expired = take_expired(std::chrono::steady_clock::now());
        const auto entry = find(token);
        if (entry == entries_.end()) return PartOutcome::UnknownToken;
        upload = entry->upload;
        const std::size_t size = upload->bytes.size();
        // Testing offset first keeps size - offset from wrapping. For size 10 and offset 8, a part
        // of 3 bytes is refused because only 2 fit.
        if (offset > size || bytes.size() > size - offset) return PartOutcome::OutOfRange;
        const std::size_t end = offset + bytes.size();
        // Ranges are half-open, so a part [4, 8) may follow [0, 4): they touch at 4 but do not
        // overlap.
        for (const auto& [start, stop] : upload->parts) {
            if (offset < stop && start < end) return PartOutcome::OutOfRange;
        }
        upload->parts.emplace_back(offset, end);
    }
    // Claimed parts never overlap, so copies run outside the lock; an entry
    // dropped meanwhile keeps its buffer until this copy is done.
    if (!bytes.empty()) std::memcpy(upload->bytes.data() + offset, bytes.data(), bytes.size());
    bool complete = false;
    {
        const std::lock_guard lock(mutex_);
        // Counted after the copy and under the lock, so a taker that sees the full count also sees
        // the bytes. Counting at the claim would let it take a half-filled buffer.
        upload->received += bytes.size();
        complete = upload->received == upload->bytes.size();
    }
    if (complete) changed_.notify_all();
    return PartOutcome::Stored;
}

std::vector<std::uint8_t> TransferStash::take_found(Entries::iterator found) {
    if (--found->upload->takes > 0) return found->upload->bytes;
    // The last take; no part copy can still hold a complete entry.
    std::shared_ptr<Upload> upload = std::move(found->upload);
    // The local pointer keeps the buffer alive past the erase, and its size is subtracted before
    // the vector is moved out.
    entries_.erase(found);
    held_bytes_ -= upload->bytes.size();
    return std::move(upload->bytes);
}

std::optional<std::vector<std::uint8_t>> TransferStash::take(std::string_view token) {
    Entries expired;  // declared first: freed after the lock is released
    const std::lock_guard lock(mutex_);
    expired = take_expired(std::chrono::steady_clock::now());
    const auto found = find(token);
    if (found == entries_.end() || found->upload->received != found->upload->bytes.size()) return std::nullopt;
    return take_found(found);
}

std::optional<std::vector<std::uint8_t>> TransferStash::take_when_complete(std::string_view token,
                                                                           std::chrono::steady_clock::time_point deadline) {
    Entries expired;  // declared first: freed after the lock is released
    std::unique_lock lock(mutex_);
    for (;;) {
        for (Entry& entry : take_expired(std::chrono::steady_clock::now())) expired.push_back(std::move(entry));
        // Waiting releases the lock, and other threads may change the deque meanwhile, so the
        // token is looked up again in each round.
        const auto found = find(token);
        if (found == entries_.end()) return std::nullopt;
        if (found->upload->received == found->upload->bytes.size()) return take_found(found);
        // Checked after completeness, so a deadline already past still yields bytes that are
        // ready.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        changed_.wait_until(lock, deadline);
    }
}

void TransferStash::abandon(std::string_view token) {
    Entries dropped;  // declared first: freed after the lock is released
    {
        const std::lock_guard lock(mutex_);
        const auto found = find(token);
        if (found == entries_.end()) return;
        held_bytes_ -= found->upload->bytes.size();
        dropped.push_back(std::move(*found));
        entries_.erase(found);
    }
    // Also lets the sweeper work out a new expiry when the removed entry was the front.
    changed_.notify_all();
}

std::size_t TransferStash::held_bytes() const {
    const std::lock_guard lock(mutex_);
    return held_bytes_;
}

}  // namespace files
