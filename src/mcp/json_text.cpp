/*
 * Turns message text into JSON values and back, giving unreadable input as a Failure rather than
 * an exception. The raw characters are scanned for nesting first, and only text that passes
 * reaches the nlohmann parser, whose exceptions are caught here and cut down to their description.
 */
#include "mcp/json_text.hpp"

#include <string>

namespace mcp {

namespace {

// The deepest nesting of arrays and objects in text, counting only brackets
// outside strings. Stops counting once the limit is passed.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                in_string = true;
                break;
            case '[':
            case '{':
                // For [[],{}] depth goes 1, 2, 1, 2, so the deepest level is 2, not 3.
                if (++depth > deepest) deepest = depth;
                if (deepest > limit) return deepest;
                break;
            case ']':
            case '}':
                // A stray closing bracket must not wrap the unsigned counter below zero; the
                // parser reports it later.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

// nlohmann prefixes its texts with "[json.exception.parse_error.101] ".
std::string without_exception_tag(std::string text) {
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
    }
    return text;
}

}  // namespace

Outcome<nlohmann::json> parse_message(std::string_view text) {
    // 128 levels pass; the 129th open bracket ends the scan and gives the failure.
    if (nesting_depth(text, MAX_JSON_DEPTH) > MAX_JSON_DEPTH) {
        return Failure{"nesting deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels"};
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        return Failure{without_exception_tag(error.what())};
    }
}

std::string compact(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mcp
