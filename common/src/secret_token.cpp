/*
 * Makes random tokens as lowercase hex and compares tokens without stopping at the first
 * difference.
 */
#include "common/secret_token.hpp"

#include <sys/random.h>

#include <stdexcept>
#include <vector>

namespace common {

// The argument counts random bytes, so the text is twice as long.
std::string random_hex_token(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        // The kernel may deliver fewer bytes than asked for, so the loop continues after those
        // already filled.
        const ssize_t got = ::getrandom(random.data() + filled, bytes - filled, 0);
        if (got <= 0) throw std::runtime_error("no entropy for a token");
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes * 2);
    for (const unsigned char byte : random) {
        token += HEX[byte >> 4];
        token += HEX[byte & 15];
    }
    return token;
}

bool tokens_equal(std::string_view given, std::string_view expected) {
    if (given.size() != expected.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // Gathers the differing bits of all positions, so the loop's length does not depend on
        // where a mismatch lies.
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    }
    // Read through a volatile so the loop is not cut short as an optimisation.
    const volatile unsigned char result = difference;
    return result == 0;
}

}  // namespace common
