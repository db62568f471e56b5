// Saves a file the way the program saves a project layer or a PNG: size
// bytes of a pattern picked by seed, deflated into one zlib stream on every
// core (common/parallel_deflate), then written over the target with the
// program's atomic file writer. bench/kill-during-save.mjs kills this
// process at random moments and checks what the target holds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/parallel_deflate.hpp"

namespace {

// Repeats every PERIOD bytes, a period longer than deflate's window, so the
// data compresses as poorly as a photo's noise; the kill test builds the
// same bytes to check the file.
constexpr std::size_t PERIOD = 65537;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> period(PERIOD);
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& byte : period) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = period[i % PERIOD];
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: atomic_write_driver TARGET SIZE SEED\n");
        return 2;
    }
    const auto bytes = pattern(std::strtoull(argv[2], nullptr, 10), static_cast<std::uint32_t>(std::atoi(argv[3])));
    // The save starts here: what comes before only makes the pixels.
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
    const auto stream = common::zlib_compress_parallel(bytes);
    if (auto error = common::write_file_atomically(argv[1], stream)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    return 0;
}
