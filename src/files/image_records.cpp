/*
 * Builds the JSON text by hand around escaped strings, which fixes the key order and lets the
 * Base64 be written directly into its final place. Both kinds of record share their first three
 * keys and differ in what follows.
 */
#include "files/image_records.hpp"

#include <nlohmann/json.hpp>

#include "common/base64.hpp"
#include "common/utf8.hpp"
#include "files/image_format.hpp"

namespace files {
namespace {

// The text is made valid UTF-8 first because dump() throws on invalid bytes.
std::string json_string(std::string_view text) { return nlohmann::json(common::to_lossy_utf8(text)).dump(); }

// Everything up to the value of the last key, which the caller appends.
std::string record_start(std::string_view path, std::string_view last_key) {
    std::string text = "{\"path\":" + json_string(path) + ",\"name\":" + json_string(file_name_of(path).value_or("")) +
                       ",\"format\":" + json_string(image_format_of(path).value_or(""));
    if (!last_key.empty()) text += ",\"" + std::string(last_key) + "\":";
    return text;
}

}  // namespace

std::string make_image_file_record(std::string_view path, const std::span<const std::uint8_t>* data) {
    if (!data) return record_start(path, {}) + "}";
    std::string text = record_start(path, "data");
    const std::size_t start = text.size();
    // Room for the opening quote, the Base64, the closing quote and the brace: 5 bytes encode to 8
    // characters, so the text grows by 11.
    text.resize(start + 1 + common::base64_length(data->size()) + 2);
    text[start] = '"';
    common::encode_base64_into(*data, text.data() + start + 1);
    text[text.size() - 2] = '"';
    text.back() = '}';
    return text;
}

std::string make_image_file_record_with_transfer(std::string_view path, std::string_view token, std::size_t size) {
    return record_start(path, "transfer") + json_string(token) + ",\"size\":" + std::to_string(size) + "}";
}

}  // namespace files
