#include "files/transfer_stash.hpp"

#include <algorithm>

#include "common/secret_token.hpp"

namespace files {

TransferStash::TransferStash(std::size_t max_entries, std::chrono::milliseconds max_age)
    : max_entries_(max_entries), max_age_(max_age), sweeper_([this] { sweep(); }) {}

TransferStash::~TransferStash() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    sweeper_.join();
}

TransferStash::Entries TransferStash::take_expired(std::chrono::steady_clock::time_point now) {
    Entries expired;
    while (!entries_.empty() && now - entries_.front().stored >= max_age_) {
        expired.push_back(std::move(entries_.front()));
        entries_.pop_front();
    }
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
        if (changed_.wait_until(lock, next_expiry) == std::cv_status::no_timeout) continue;
        Entries expired = take_expired(std::chrono::steady_clock::now());
        lock.unlock();
        expired.clear();  // large buffers are freed without the lock
        lock.lock();
    }
}

std::string TransferStash::put(std::vector<std::uint8_t> bytes) {
    const std::string token = common::random_hex_token(16);
    Entries dropped;
    {
        const auto now = std::chrono::steady_clock::now();
        const std::lock_guard lock(mutex_);
        dropped = take_expired(now);
        while (entries_.size() >= max_entries_) {
            dropped.push_back(std::move(entries_.front()));
            entries_.pop_front();
        }
        entries_.push_back({token, std::move(bytes), now});
    }
    changed_.notify_all();
    return token;
}

std::optional<std::vector<std::uint8_t>> TransferStash::take(std::string_view token) {
    Entries expired;  // declared first: freed after the lock is released
    const std::lock_guard lock(mutex_);
    expired = take_expired(std::chrono::steady_clock::now());
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
    if (found == entries_.end()) return std::nullopt;
    std::vector<std::uint8_t> bytes = std::move(found->bytes);
    entries_.erase(found);
    return bytes;
}

std::size_t TransferStash::held_bytes() const {
    const std::lock_guard lock(mutex_);
    std::size_t held = 0;
    for (const Entry& entry : entries_) held += entry.bytes.size();
    return held;
}

}  // namespace files
