// A shared allowance of bytes: request bodies are read only while their
// bytes fit, so many large requests at once wait for each other instead of
// exhausting memory. Nothing is refused; a request larger than the whole
// allowance runs when it is alone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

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

    // Waits until the bytes fit beside those already taken.
    Lease acquire(std::uint64_t bytes);

    std::uint64_t in_use() const;

private:
    void release(std::uint64_t bytes) noexcept;

    const std::uint64_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::uint64_t in_use_ = 0;
};

}  // namespace automation
