/*
 * Guards what may be written as an image by looking at the first bytes, not at the whole content.
 * decode_checked_image puts the cheap tests of format and text length before the decoding and
 * hands the decoded bytes to check_image_bytes, which can also be called directly on bytes that
 * never were Base64.
 */
#include "files/image_checks.hpp"

#include <algorithm>
#include <array>

#include "common/base64.hpp"
#include "files/image_format.hpp"

namespace files {
namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t offset = 0) {
    // Bytes too short to hold the prefix at offset do not match, which also keeps the comparison
    // inside the span.
    if (bytes.size() < offset + prefix.size()) return false;
    // char may be signed, so '\x89' could be negative and never equal the byte 137 without the
    // cast.
    return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

constexpr std::uint32_t MAX_PROJECT_HEADER_BYTES = 1'048'576;

}  // namespace

std::optional<Refusal> check_image_bytes(std::string_view format, std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    bool matches = false;
    if (format == "png") matches = starts_with(bytes, "\x89PNG\r\n\x1a\n"sv);
    if (format == "jpg") matches = starts_with(bytes, "\xff\xd8\xff"sv);
    // Bytes 4 to 7 between the two marks hold the RIFF length, which is not compared.
    if (format == "webp") matches = starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8);
    if (format == "oxap") matches = starts_with(bytes, "OXAP0001"sv);
    // A format without a branch above, such as "exr", ends here too.
    if (!matches) return Refusal{WRONG_SIGNATURE_TEXT};
    if (format == "oxap") {
        if (bytes.size() < 12) return Refusal{INCOMPLETE_PROJECT_TEXT};
        // The length is little-endian: the bytes 00 01 00 00 give 256.
        const std::uint32_t header = std::uint32_t{bytes[8]} | (std::uint32_t{bytes[9]} << 8) |
                                     (std::uint32_t{bytes[10]} << 16) | (std::uint32_t{bytes[11]} << 24);
        // At least one byte must follow the header, so a header of 256 needs 269 bytes or more.
        if (header == 0 || header > MAX_PROJECT_HEADER_BYTES || bytes.size() <= 12 + std::uint64_t{header}) {
            return Refusal{INCOMPLETE_PROJECT_TEXT};
        }
    }
    return std::nullopt;
}

Checked<std::vector<std::uint8_t>> decode_checked_image(std::string_view format, std::string_view text) {
    if (!is_writable_format(format)) return Refusal{NOT_WRITABLE_FORMAT_TEXT};
    if (text.size() > MAX_ENCODED_IMAGE_CHARS) return Refusal{TOO_LARGE_TO_WRITE_TEXT};
    std::vector<std::uint8_t> bytes;
    if (auto fault = common::decode_base64(text, bytes)) return Refusal{std::move(*fault)};
    if (auto refusal = check_image_bytes(format, bytes)) return std::move(*refusal);
    return bytes;
}

}  // namespace files
