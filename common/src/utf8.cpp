/*
 * Checks UTF-8 and repairs it for display. Both public functions walk the bytes with one helper,
 * whose sign separates a good sequence from a bad prefix and whose magnitude says how far to
 * advance.
 */
#include "common/utf8.hpp"

#include <cstdint>

namespace common {
namespace {

// Length of the well-formed sequence at the start of bytes, or of its
// maximal ill-formed prefix as a negative number (at least -1).
int sequence_length(std::string_view bytes) {
    // The caller must pass at least one byte.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    int length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        // Continuation bytes, C0 and C1, which could only start overlong forms, and F5 to FF
        // cannot lead a sequence.
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size()) return -i;
        const std::uint8_t next = byte(static_cast<std::size_t>(i));
        // Only the second byte has a narrowed range, which depends on the lead byte.
        const std::uint8_t min = i == 1 ? low : 0x80;
        const std::uint8_t max = i == 1 ? high : 0xBF;
        // The offending byte is not counted, as it may start a sequence itself. E2 82 41 gives -2,
        // so the lossy text is one U+FFFD followed by "A".
        if (next < min || next > max) return -i;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const int length = sequence_length(bytes);
        if (length < 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(length));
    }
    return true;
}

std::string to_lossy_utf8(std::string_view bytes) {
    std::string text;
    // Only a first guess: a single bad byte grows to the three bytes of U+FFFD.
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const int length = sequence_length(bytes);
        if (length > 0) {
            text.append(bytes.substr(0, static_cast<std::size_t>(length)));
            bytes.remove_prefix(static_cast<std::size_t>(length));
        } else {
            text.append("\xEF\xBF\xBD");
            bytes.remove_prefix(static_cast<std::size_t>(-length));
        }
    }
    return text;
}

}  // namespace common
