// Readable names for the rows of parameterised tests.
#pragma once

#include <cctype>
#include <string>

namespace testing_support {

// "host in capitals" -> "host_in_capitals"
inline std::string test_name(const char* label) {
    std::string name;
    for (const char* c = label; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

}  // namespace testing_support
