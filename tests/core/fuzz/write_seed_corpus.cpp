// Writes the valid packets into a folder as the fuzzer's starting corpus.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/valid_packets.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: write_seed_corpus FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // Missing parent folders are made too, and a folder that already exists is kept, so a second
    // run rewrites the files of the same names.
    std::filesystem::create_directories(folder);
    for (const auto& seed : test_support::valid_packets()) {
        std::ofstream out(folder / (seed.name + ".packet"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seed.body.data()), static_cast<std::streamsize>(seed.body.size()));
        // A failed open is caught here as well, since writing to an unopened stream leaves it
        // failed.
        if (!out) {
            std::cerr << "could not write " << (folder / seed.name) << "\n";
            return 1;
        }
    }
    return 0;
}
