// A shared allowance of bytes: large request bodies are read only while
// their bytes fit, so many of them at once cannot exhaust memory. A body
// that does not fit is refused at once rather than left waiting: the bodies
// holding the room may be stalled, and no client waits for another. A body
// larger than the whole allowance is taken when it is alone.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

namespace automation {

class ByteBudget {
public:
    explicit ByteBudget(std::uint64_t capacity) : capacity_(capacity) {}

    // Gives its bytes back when it goes out of scope.
    class Lease {
    public:
        Lease() = default;
        Lease(ByteBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        Lease(Lease&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { give_back(); }

    private:
        void give_back() noexcept;
        ByteBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // The bytes, when they fit beside those already taken; nothing otherwise.
    std::optional<Lease> try_acquire(std::uint64_t bytes);

    std::uint64_t in_use() const;

private:
    void release(std::uint64_t bytes) noexcept;

    const std::uint64_t capacity_;
    mutable std::mutex mutex_;
    std::uint64_t in_use_ = 0;
};

}  // namespace automation
