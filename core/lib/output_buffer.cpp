/*
 * Builds output buffers in a fixed order: reserve, advise, then fill. The advice has to precede
 * the fill, because filling is what touches the pages, and the fill stays within the reserved
 * capacity, so the advised block is the one returned.
 */
#include "core/lib/output_buffer.hpp"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace core {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
constexpr std::size_t worth_advising = std::size_t{8} << 20;

// Advice only: when the system declines, the buffer works the same.
void advise_huge_pages([[maybe_unused]] Bytes& reserved) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (reserved.capacity() < worth_advising) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(reserved.data());
    // Rounds the start up and the end down to keep the advice to whole huge pages inside the
    // buffer: a block from 3 to 13 MiB is advised from 4 to 12 MiB.
    const std::uintptr_t first = (begin + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (begin + reserved.capacity()) & ~(huge_page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

Bytes zeroed_output(std::size_t size) {
    Bytes out;
    out.reserve(size);
    advise_huge_pages(out);
    out.resize(size);
    return out;
}

Bytes copied_output(ByteView source) {
    Bytes out;
    out.reserve(source.size());
    advise_huge_pages(out);
    out.assign(source.begin(), source.end());
    return out;
}

}  // namespace core
