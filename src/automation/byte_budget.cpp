/*
 * Counts the bytes in use under a mutex; a lease carries its share and returns it once, when
 * destroyed or assigned over.
 */
#include "automation/byte_budget.hpp"

#include <utility>

namespace automation {

ByteBudget::Lease& ByteBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        // The old share goes back before budget_ is overwritten, or it would stay counted for
        // good.
        give_back();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = other.bytes_;
    }
    return *this;
}

void ByteBudget::Lease::give_back() noexcept {
    if (auto* budget = std::exchange(budget_, nullptr)) budget->release(bytes_);
}

std::optional<ByteBudget::Lease> ByteBudget::try_acquire(std::uint64_t bytes) {
    const std::lock_guard lock(mutex_);
    // With capacity 100 and 60 in use, 40 fits and 41 does not; with nothing in use, even 500 is
    // taken.
    if (in_use_ != 0 && in_use_ + bytes > capacity_) return std::nullopt;
    in_use_ += bytes;
    return Lease(this, bytes);
}

std::uint64_t ByteBudget::in_use() const {
    const std::lock_guard lock(mutex_);
    return in_use_;
}

void ByteBudget::release(std::uint64_t bytes) noexcept {
    const std::lock_guard lock(mutex_);
    in_use_ -= bytes;
}

}  // namespace automation
