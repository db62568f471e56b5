// One zlib stream made on every core, as parallel gzip tools make theirs:
// the input is cut into chunks that are deflated at the same time, each
// primed with the 32 KiB before it as its dictionary and ended with a sync
// flush (the last with finish), and the raw deflate pieces are joined
// behind one zlib header, with the pieces' Adler-32 sums combined into the
// trailer. Plain zlib inflates the result in one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace common {

// zlib's Z_DEFAULT_STRATEGY, or Z_FILTERED for data that a predictor
// already turned into small values (PNG rows), as libpng uses.
enum class DeflateStrategy { Default, Filtered };

struct DeflateOptions {
    int level = 6;                        // zlib's 0 (stored) to 9
    DeflateStrategy strategy = DeflateStrategy::Default;
    std::size_t chunk_bytes = 1 << 20;    // input bytes per piece; at least 1
    unsigned threads = 0;                 // 0: every hardware thread
};

// The zlib stream (RFC 1950) of data, also for empty data. Throws
// std::bad_alloc when memory runs out and std::invalid_argument for a level
// outside 0 to 9 or a chunk size of 0.
std::vector<std::uint8_t> zlib_compress_parallel(std::span<const std::uint8_t> data, const DeflateOptions& options = {});

}  // namespace common
