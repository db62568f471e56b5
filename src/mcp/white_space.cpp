/*
 * Tells whether text is blank by decoding one code point at a time and stopping at the first that
 * is not white space. The text must already be known to be valid UTF-8, since the decoder reads
 * continuation bytes without checking the length.
 */
#include "mcp/white_space.hpp"

#include <cstdint>

namespace mcp {

namespace {

// Decodes the code point at text[i], advancing i. Only for valid UTF-8.
std::uint32_t next_code_point(std::string_view text, std::size_t& i) {
    // A plain char may be signed, and bytes from 0x80 up would then become huge values.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[k])); };
    const std::uint32_t lead = byte(i);
    if (lead < 0x80) {
        i += 1;
        return lead;
    }
    // The lead byte gives the length. The bytes C2 A0 give (2 << 6) | 0x20 = 0xA0, the no-break
    // space.
    if (lead < 0xE0) {
        const std::uint32_t cp = ((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        i += 2;
        return cp;
    }
    if (lead < 0xF0) {
        const std::uint32_t cp = ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        i += 3;
        return cp;
    }
    const std::uint32_t cp = ((lead & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                             (byte(i + 3) & 0x3F);
    i += 4;
    return cp;
}

bool is_white_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

}  // namespace

bool is_all_white_space(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_white_space(next_code_point(text, i))) return false;
    }
    return true;
}

}  // namespace mcp
