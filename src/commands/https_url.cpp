/*
 * Parses a narrow set of https addresses and writes them back in one normal form. parse_https_url
 * cuts the text into authority, fragment, query and path, and refuses a part that a browser might
 * rewrite instead of rewriting it itself. What it does normalise is the case of scheme and host,
 * the port's digits and an empty path. serialize() joins the parts again, so its output is built
 * from checked pieces only.
 */
#include "commands/https_url.hpp"

#include <algorithm>
#include <vector>

namespace commands {
namespace {

constexpr std::string_view kPrefix = "https://";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

bool all_of(std::string_view text, bool (*test)(char)) { return std::all_of(text.begin(), text.end(), test); }

// Gives at least one part, even for empty text, so back() on the result is valid. Neighbouring
// separators give empty parts: "a..b" becomes "a", "" and "b", which parse_host then refuses.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The standard reads a last label that is a number (decimal, or "0x" with
// hex digits, or "0x" alone) as an IPv4 address in its own notation.
bool looks_like_number(std::string_view label) {
    if (!label.empty() && all_of(label, is_digit)) return true;
    // all_of is true for empty text, which is how "0x" alone counts as a number.
    return label.size() >= 2 && label[0] == '0' && lower(label[1]) == 'x' && all_of(label.substr(2), is_hex);
}

bool is_canonical_ipv4(const std::vector<std::string_view>& labels) {
    if (labels.size() != 4) return false;
    return std::all_of(labels.begin(), labels.end(), [](std::string_view part) {
        if (part.empty() || part.size() > 3 || !all_of(part, is_digit)) return false;
        // A leading zero can mean octal in IPv4 notation, so "010" is refused rather than read as
        // 10.
        if (part.size() > 1 && part[0] == '0') return false;
        // At most three digits get this far, so stoi can neither throw nor overflow.
        return std::stoi(std::string(part)) <= 255;
    });
}

std::optional<std::string> parse_host(std::string_view host) {
    if (host.empty()) return std::nullopt;
    const auto labels = split(host, '.');
    for (const std::string_view label : labels) {
        if (label.empty()) return std::nullopt;
        if (!std::all_of(label.begin(), label.end(), [](char c) { return is_alpha(c) || is_digit(c) || c == '-'; })) {
            return std::nullopt;
        }
        // Punycode labels would need the IDNA rules.
        if (label.size() >= 4 && to_lower(label.substr(0, 4)) == "xn--") return std::nullopt;
    }
    if (looks_like_number(labels.back()) && !is_canonical_ipv4(labels)) return std::nullopt;
    return to_lower(host);
}

// One or more digits up to 65535; the default port 443 becomes none.
bool read_port(std::string_view text, std::optional<std::uint16_t>& port) {
    if (text.empty() || !all_of(text, is_digit)) return false;
    std::uint32_t value = 0;
    for (const char c : text) {
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking after each digit keeps value at 655359 or less before the test, so a long run
        // of digits cannot overflow it. Leading zeros are accepted: "0443" gives 443 and thus no
        // port.
        if (value > 65535) return false;
    }
    port = value == 443 ? std::nullopt : std::optional<std::uint16_t>(static_cast<std::uint16_t>(value));
    return true;
}

// Printable ASCII that the standard keeps as it is in a component, with "%"
// only as the start of an escape.
bool keeps_unchanged(std::string_view text, std::string_view encoded_by_standard) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (encoded_by_standard.find(c) != std::string_view::npos) return false;
        // Both hex digits must lie inside the text: in "%2" the index i + 2 equals the size, so it
        // is refused.
        if (c == '%' && (i + 2 >= text.size() || !is_hex(text[i + 1]) || !is_hex(text[i + 2]))) return false;
    }
    return true;
}

bool is_dot_segment(std::string_view segment) {
    std::string plain = to_lower(segment);
    // Escaped dots count as dots, so ".%2E" becomes "..". Each replacement shortens the text by
    // two characters, so the loop ends.
    for (std::size_t at; (at = plain.find("%2e")) != std::string::npos;) plain.replace(at, 3, ".");
    return plain == "." || plain == "..";
}

bool is_plain_path(std::string_view path) {
    // "^" is left out as well: versions of the standard differ on it.
    if (!keeps_unchanged(path, "\"<>`{}^")) return false;
    // The path starts with "/" here, and dropping it avoids an empty first segment. Dot segments
    // are refused because a browser would resolve them and open another path.
    const auto segments = split(path.substr(1), '/');
    return std::none_of(segments.begin(), segments.end(), is_dot_segment);
}

}  // namespace

std::string HttpsUrl::serialize() const {
    std::string href = std::string(kPrefix) + host;
    if (port) href += ":" + std::to_string(*port);
    href += path;
    // A query that is present but empty still writes its "?", which keeps "/a?" distinct from
    // "/a"; the fragment works the same way.
    if (query) href += "?" + *query;
    if (fragment) href += "#" + *fragment;
    return href;
}

std::optional<HttpsUrl> parse_https_url(std::string_view text) {
    // The backslash is refused because browsers treat it as "/" in https addresses, which could
    // move the end of the host.
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7E && c != '\\'; })) {
        return std::nullopt;
    }
    if (text.size() < kPrefix.size() || to_lower(text.substr(0, kPrefix.size())) != kPrefix) return std::nullopt;
    text.remove_prefix(kPrefix.size());

    const auto authority_end = text.find_first_of("/?#");
    const std::string_view authority = text.substr(0, authority_end);
    std::string_view rest = authority_end == std::string_view::npos ? std::string_view() : text.substr(authority_end);
    // "@" would introduce user information and brackets an IPv6 host; neither is supported.
    if (authority.find_first_of("@[]") != std::string_view::npos) return std::nullopt;

    HttpsUrl url;
    const auto colon = authority.find(':');
    const auto host = parse_host(authority.substr(0, colon));
    if (!host) return std::nullopt;
    url.host = *host;
    // A colon with nothing after it is refused, since read_port needs at least one digit.
    if (colon != std::string_view::npos && !read_port(authority.substr(colon + 1), url.port)) return std::nullopt;

    // The fragment is cut off before the query is looked for, because a "?" after "#" belongs to
    // the fragment: "/a#b?c" has the path "/a", the fragment "b?c" and no query.
    const auto hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
        if (!keeps_unchanged(*url.fragment, "\"<>`")) return std::nullopt;
    }
    const auto question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
        if (!keeps_unchanged(*url.query, "\"<>'")) return std::nullopt;
    }
    // With fragment and query gone, rest is either empty or begins with "/", as is_plain_path
    // expects.
    url.path = rest.empty() ? "/" : std::string(rest);
    if (!is_plain_path(url.path)) return std::nullopt;
    return url;
}

}  // namespace commands
