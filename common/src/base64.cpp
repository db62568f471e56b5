/*
 * Converts between bytes and padded Base64 text. Encoding fills a string sized beforehand by
 * base64_length. Decoding looks each character up in a table built at compile time from the same
 * alphabet, and accepts only text the encoder could have written. It reports failure through the
 * returned message, with the output vector left empty; std::nullopt means success.
 */
#include "common/base64.hpp"

#include <array>

namespace common {
namespace {

constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t NOT_BASE64 = 0xff;

constexpr std::array<std::uint8_t, 256> make_decode_table() {
    std::array<std::uint8_t, 256> table{};
    table.fill(NOT_BASE64);
    for (std::size_t i = 0; i < ALPHABET.size(); ++i) table[static_cast<unsigned char>(ALPHABET[i])] = static_cast<std::uint8_t>(i);
    return table;
}

constexpr auto DECODE = make_decode_table();

std::string invalid(const std::string& why) { return "Invalid Base64: " + why; }

}  // namespace

// Writes four characters for each started group of three bytes, with no terminator, so out must
// have room for them all.
void encode_base64_into(std::span<const std::uint8_t> bytes, char* out) {
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        *out++ = ALPHABET[(group >> 18) & 63];
        *out++ = ALPHABET[(group >> 12) & 63];
        *out++ = ALPHABET[(group >> 6) & 63];
        *out++ = ALPHABET[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return;
    // One or two bytes are left and the missing ones count as zero. The single byte 0x4D gives
    // sextets 19 and 16, so "TQ==".
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (rest == 2 ? std::uint32_t{bytes[i + 1]} << 8 : 0);
    *out++ = ALPHABET[(group >> 18) & 63];
    *out++ = ALPHABET[(group >> 12) & 63];
    *out++ = rest == 2 ? ALPHABET[(group >> 6) & 63] : '=';
    *out = '=';
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    std::string text(base64_length(bytes.size()), '\0');
    encode_base64_into(bytes, text.data());
    return text;
}

std::optional<std::string> decode_base64(std::string_view text, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (text.size() % 4 != 0) return invalid("the length " + std::to_string(text.size()) + " is not a multiple of 4");
    std::size_t padding = 0;
    // A non-empty text has at least four characters here, so looking at the last two stays in
    // range.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t data_end = text.size() - padding;

    bytes.resize(text.size() / 4 * 3);
    std::uint8_t* out = bytes.data();
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t sextet = 0;
        // Padding positions feed zero sextets. An '=' before data_end is looked up like other
        // characters and rejected, as it is not in the alphabet.
        if (i < data_end) {
            sextet = DECODE[static_cast<unsigned char>(text[i])];
            if (sextet == NOT_BASE64) {
                bytes.clear();
                return invalid("unexpected character at offset " + std::to_string(i));
            }
        }
        group = (group << 6) | sextet;
        if (i % 4 == 3) {
            *out++ = static_cast<std::uint8_t>(group >> 16);
            *out++ = static_cast<std::uint8_t>(group >> 8);
            *out++ = static_cast<std::uint8_t>(group);
            group = 0;
        }
    }
    if (padding > 0) {
        // The padded sextets must not carry bits into the dropped bytes;
        // otherwise two texts would decode to the same bytes.
        if (bytes.back() != 0 || (padding == 2 && bytes[bytes.size() - 2] != 0)) {
            // "TR==" decodes to 4D 10 00 and fails here, while "TQ==" gives 4D 00 00 and keeps one
            // byte.
            bytes.clear();
            return invalid("the bits before the padding are not zero");
        }
        bytes.resize(bytes.size() - padding);
    }
    return std::nullopt;
}

}  // namespace common
