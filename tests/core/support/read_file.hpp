// Whole-file reads for tests and benchmarks that load pages and bundles.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace test_support {

// The file's bytes, or "" when it cannot be read.
inline std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace test_support
