/*
 * Converts and checks the text that crosses the shell's borders: page text, URIs, dropped file
 * lists, and file-dialog patterns and names. The functions share no state. paths_from_uri_list
 * cuts a list into lines and hands each to path_from_file_uri, which decodes escapes through
 * hex_value and refuses a doubtful URI as a whole, so one bad entry costs only itself.
 */
#include "shell/text.hpp"

#include <cctype>
#include <cstdint>

#include "common/utf8.hpp"

namespace shell {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string sanitized_utf8(std::string_view text) {
    std::string out = common::to_lossy_utf8(text);
    // NUL is valid UTF-8, so it needs its own pass. The replacement is three bytes long, hence the
    // search resumes at nul + 3.
    for (std::size_t nul = out.find('\0'); nul != std::string::npos; nul = out.find('\0', nul + 3)) {
        out.replace(nul, 1, "\xEF\xBF\xBD");
    }
    return out;
}

bool is_on_origin(std::string_view uri, std::string_view origin) {
    if (origin.empty() || !uri.starts_with(origin)) return false;
    if (uri.size() == origin.size()) return true;
    const char next = uri[origin.size()];
    return next == '/' || next == '?' || next == '#';
}

std::optional<std::string> path_from_file_uri(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (uri.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
    }
    uri.remove_prefix(scheme.size());
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string_view encoded = uri.substr(slash);
    // Cut before decoding, so that an escaped "%3F" or "%23" stays part of the file name.
    if (const std::size_t end = encoded.find_first_of("?#"); end != std::string_view::npos) {
        encoded = encoded.substr(0, end);
    }
    std::string path;
    path.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        // Both digits must exist: "%4" at the end is refused, while "%41" gives 4 * 16 + 1 = 65,
        // the letter A.
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = hex_value(encoded[i + 1]);
        const int low = hex_value(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char decoded = static_cast<char>(high * 16 + low);
        // A NUL would end the path early in any C call that takes it.
        if (decoded == '\0') return std::nullopt;
        path += decoded;
        i += 2;
    }
    if (!common::is_valid_utf8(path)) return std::nullopt;
    return path;
}

std::vector<std::string> paths_from_uri_list(std::string_view list) {
    std::vector<std::string> paths;
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        std::string_view line = list.substr(0, end);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') continue;
        if (auto path = path_from_file_uri(line)) paths.push_back(std::move(*path));
    }
    return paths;
}

std::string case_insensitive_pattern(std::string_view extension) {
    std::string pattern = "*.";
    for (char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        // "png" becomes "*.[pP][nN][gG]". Bytes from 0x80 up are copied unchanged, which keeps
        // multi-byte characters whole.
        if (std::isalpha(byte) && byte < 0x80) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(byte));
            pattern += static_cast<char>(std::toupper(byte));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            pattern += '\\';
            pattern += c;
        } else {
            pattern += c;
        }
    }
    return pattern;
}

std::string with_default_extension(std::string_view path, std::string_view extension) {
    std::string result(path);
    if (extension.empty()) return result;
    const std::size_t slash = result.rfind('/');
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view name = std::string_view(result).substr(name_start);
    // An empty path or one ending in a slash has no name to extend.
    if (name.empty()) return result;
    if (name.back() == '.') return result + std::string(extension);
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 marks a hidden file, not an extension: ".notes" with "png" becomes
    // ".notes.png", while "a.jpg" stays as it is.
    if (dot != std::string_view::npos && dot > 0) return result;
    return result + "." + std::string(extension);
}

}  // namespace shell
