#include "files/transfer_stash.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace files {
namespace {

std::string new_token() {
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
    return token;
}

}  // namespace

TransferStash::TransferStash(std::size_t max_entries, std::chrono::seconds max_age)
    : max_entries_(max_entries), max_age_(max_age) {}

void TransferStash::drop_expired(std::chrono::steady_clock::time_point now) {
    while (!entries_.empty() && now - entries_.front().stored > max_age_) entries_.pop_front();
}

TransferStash::Entry* TransferStash::find(std::string_view token) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
    return found == entries_.end() ? nullptr : &*found;
}

std::string TransferStash::store(std::shared_ptr<Upload> upload) {
    std::string token = new_token();
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    drop_expired(now);
    while (entries_.size() >= max_entries_) entries_.pop_front();
    entries_.push_back({token, std::move(upload), now});
    return token;
}

std::string TransferStash::put(std::vector<std::uint8_t> bytes) {
    auto upload = std::make_shared<Upload>();
    upload->received = bytes.size();
    upload->bytes = std::move(bytes);
    return store(std::move(upload));
}

std::string TransferStash::reserve(std::size_t size) {
    auto upload = std::make_shared<Upload>();
    upload->bytes.resize(size);
    return store(std::move(upload));
}

TransferStash::PartOutcome TransferStash::put_part(std::string_view token, std::size_t offset,
                                                   std::span<const std::uint8_t> bytes) {
    std::shared_ptr<Upload> upload;
    {
        const std::lock_guard lock(mutex_);
        drop_expired(std::chrono::steady_clock::now());
        Entry* entry = find(token);
        if (!entry) return PartOutcome::UnknownToken;
        upload = entry->upload;
        const std::size_t size = upload->bytes.size();
        if (offset > size || bytes.size() > size - offset) return PartOutcome::OutOfRange;
        const std::size_t end = offset + bytes.size();
        for (const auto& [start, stop] : upload->parts) {
            if (offset < stop && start < end) return PartOutcome::OutOfRange;
        }
        upload->parts.emplace_back(offset, end);
    }
    // Claimed parts never overlap, so copies run outside the lock; an entry
    // dropped meanwhile keeps its buffer until this copy is done.
    if (!bytes.empty()) std::memcpy(upload->bytes.data() + offset, bytes.data(), bytes.size());
    const std::lock_guard lock(mutex_);
    upload->received += bytes.size();
    return PartOutcome::Stored;
}

std::optional<std::vector<std::uint8_t>> TransferStash::take(std::string_view token) {
    const std::lock_guard lock(mutex_);
    drop_expired(std::chrono::steady_clock::now());
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.token == token; });
    if (found == entries_.end() || found->upload->received != found->upload->bytes.size()) return std::nullopt;
    std::shared_ptr<Upload> upload = std::move(found->upload);
    entries_.erase(found);
    // A part copy of this entry may still hold the buffer only if the entry
    // were incomplete, which it is not.
    return std::move(upload->bytes);
}

}  // namespace files
