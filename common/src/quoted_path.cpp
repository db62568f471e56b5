/*
 * Puts a path in double quotes for display, keeping readable UTF-8 and escaping the rest. The path
 * is consumed from the front, one well-formed character or one invalid byte at a time, so
 * arbitrary bytes are accepted and control characters cannot break up the line.
 */
#include "common/quoted_path.hpp"

#include <cstdint>
#include <cstdio>

#include "common/utf8.hpp"

namespace common {
namespace {

// Length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t valid_prefix(std::string_view text) {
    // Tries the shortest length first. The start of a multi-byte character is not valid alone, so
    // the first hit is exactly one character.
    for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
        if (is_valid_utf8(text.substr(0, length))) return length;
    }
    return 0;
}

// Expects one well-formed sequence. E2 80 A8 gives 0x2000 | 0 | 0x28, which is 0x2028.
std::uint32_t code_point(std::string_view sequence) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(sequence[i]); };
    switch (sequence.size()) {
        case 1: return byte(0);
        case 2: return ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
        case 3: return ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
        default: return ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) | (byte(3) & 0x3Fu);
    }
}

}  // namespace

std::string quoted_path(std::string_view path) {
    std::string out = "\"";
    char buffer[16];
    while (!path.empty()) {
        const std::size_t length = valid_prefix(path);
        if (length == 0) {
            std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(static_cast<std::uint8_t>(path[0])));
            out += buffer;
            path.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = path.substr(0, length);
        const std::uint32_t code = code_point(sequence);
        // Done before the switch because its cases continue the outer loop directly; sequence
        // still views the same bytes.
        path.remove_prefix(length);
        switch (code) {
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\t': out += "\\t"; continue;
            case '\r': out += "\\r"; continue;
            case '\n': out += "\\n"; continue;
            case 0: out += "\\0"; continue;
            default: break;
        }
        // C0 and C1 controls, DEL, and the line and paragraph separators.
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029) {
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code));
            out += buffer;
            continue;
        }
        out.append(sequence);
    }
    out += '"';
    return out;
}

}  // namespace common
