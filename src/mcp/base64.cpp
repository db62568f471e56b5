/*
 * Converts between bytes and Base64 text, four characters for every three bytes. Decoding looks
 * each character up in a table built at compile time, gathers 24-bit groups and then cuts off the
 * bytes that padding stands for; encoding does the reverse. Both are pure functions without shared
 * mutable state, and the decoder's refusals are returned as a Failure built by invalid.
 */
#include "mcp/base64.hpp"

#include <array>
#include <string>

namespace mcp {

namespace {

// Lies outside the sextet range 0 to 63, so it cannot be mistaken for a decoded value.
constexpr std::uint8_t NOT_BASE64 = 0xff;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(NOT_BASE64);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The cast to unsigned char matters where char is signed: in the decoder's lookup, a byte of
    // 0x80 or more would otherwise become a negative index.
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto DECODE = make_decode_table();

Failure invalid(const std::string& why) { return Failure{"Invalid Base64: " + why}; }

}  // namespace

Outcome<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return invalid("the length " + std::to_string(text.size()) + " is not a multiple of 4");
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    const std::size_t data_end = text.size() - padding;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t sextet = 0;
        if (i < data_end) {
            // The table has no entry for '=', so padding before data_end is refused here: "===="
            // counts as two padding characters and fails at offset 0.
            sextet = DECODE[static_cast<unsigned char>(text[i])];
            if (sextet == NOT_BASE64) return invalid("unexpected character at offset " + std::to_string(i));
        }
        group = (group << 6) | sextet;
        if (i % 4 == 3) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
        }
    }
    // Padding implies at least one full group, so bytes holds three or more. "TWE=" decodes to 4d
    // 61 00 and loses the zero; "TWF=" gives 40 as its last byte and is refused.
    if (padding > 0) {
        // The last group's padded sextets must not carry bits into the
        // dropped bytes; otherwise two texts would decode to the same bytes.
        const std::uint8_t last_byte = bytes.back();
        const std::uint8_t middle_byte = bytes[bytes.size() - 2];
        if (last_byte != 0 || (padding == 2 && middle_byte != 0)) {
            return invalid("the bits before the padding are not zero");
        }
        bytes.resize(bytes.size() - padding);
    }
    return bytes;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing low bytes stay zero, which is what decode_base64 demands of the bits before
        // padding. One leftover byte gives two characters and "==", two give three and "=".
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

}  // namespace mcp
