/*
 * Replaces the program's operator new and delete with malloc and free, and keeps the largest
 * requested size in an atomic that reset sets to zero.
 */
#include "allocation_probe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> largest_allocation{0};
}

void* operator new(std::size_t size) {
    std::size_t seen = largest_allocation.load();
    // A failed exchange reloads seen, so a larger size stored by another thread ends the loop.
    while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace allocation_probe {

void reset() { largest_allocation = 0; }
std::size_t largest() { return largest_allocation.load(); }

}  // namespace allocation_probe
