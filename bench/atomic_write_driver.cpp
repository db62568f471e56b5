// Writes size bytes of one value over a target with the program's atomic
// file writer, for the kill test (bench/kill-during-save.mjs): the script
// kills this process at random moments and checks what the target holds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/atomic_file.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: atomic_write_driver TARGET SIZE BYTE\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes(std::strtoull(argv[2], nullptr, 10), static_cast<std::uint8_t>(std::atoi(argv[3])));
    std::fputs("writing\n", stdout);
    std::fflush(stdout);
    if (auto error = common::write_file_atomically(argv[1], bytes)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    return 0;
}
