#include "automation/byte_budget.hpp"

#include <utility>

namespace automation {

ByteBudget::Lease& ByteBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        give_back();
        budget_ = std::exchange(other.budget_, nullptr);
        bytes_ = other.bytes_;
    }
    return *this;
}

void ByteBudget::Lease::give_back() noexcept {
    if (auto* budget = std::exchange(budget_, nullptr)) budget->release(bytes_);
}

ByteBudget::Lease ByteBudget::acquire(std::uint64_t bytes) {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [&] { return in_use_ == 0 || in_use_ + bytes <= capacity_; });
    in_use_ += bytes;
    return Lease(this, bytes);
}

std::uint64_t ByteBudget::in_use() const {
    const std::lock_guard lock(mutex_);
    return in_use_;
}

void ByteBudget::release(std::uint64_t bytes) noexcept {
    {
        const std::lock_guard lock(mutex_);
        in_use_ -= bytes;
    }
    freed_.notify_all();
}

}  // namespace automation
