// The answer that describes one file: {path, name, format[, data]}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace files {

// The record as JSON text, its keys in the order path, name, format, then
// "data" (the bytes in standard Base64, encoded straight into the text) when
// data is given. Paths become text with invalid UTF-8 replaced by U+FFFD.
// The path's format must be known.
std::string make_image_file_record(std::string_view path, const std::span<const std::uint8_t>* data = nullptr);

// The same record with "transfer", the token under which the page fetches
// the bytes themselves, and "size", their count, in place of "data".
std::string make_image_file_record_with_transfer(std::string_view path, std::string_view token, std::size_t size);

}  // namespace files
