#include "files/transfer_stash.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace files {

TransferStash::TransferStash(std::size_t max_entries, std::chrono::seconds max_age)
    : max_entries_(max_entries), max_age_(max_age) {}

void TransferStash::drop_expired(std::chrono::steady_clock::time_point now) {
    while (!entries_.empty() && now - entries_.front().stored > max_age_) entries_.pop_front();
}

std::string TransferStash::put(std::vector<std::uint8_t> bytes) {
    std::array<std::uint8_t, 16> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        throw std::runtime_error("no entropy for a transfer token");
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string token;
    for (const std::uint8_t byte : random) {
        token += HEX[byte >> 4];
        token += HEX[byte & 15];
    }
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    drop_expired(now);
    while (entries_.size() >= max_entries_) entries_.pop_front();
    entries_.push_back({token, std::move(bytes), now});
    return token;
}

std::optional<std::vector<std::uint8_t>> TransferStash::take(std::string_view token) {
    const std::lock_guard lock(mutex_);
    drop_expired(std::chrono::steady_clock::now());
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
    if (found == entries_.end()) return std::nullopt;
    std::vector<std::uint8_t> bytes = std::move(found->bytes);
    entries_.erase(found);
    return bytes;
}

}  // namespace files
