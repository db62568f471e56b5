// A narrow parser and serialiser for https addresses.
//
// It accepts a documented subset of what the WHATWG URL Standard accepts
// and, for that subset, gives exactly the standard's result; everything
// outside it is refused, so no other parser can read an accepted address
// differently. The subset:
//   - the scheme "https" in any letter case, then exactly "//";
//   - no user information ("@" before the path);
//   - a host of ASCII letters, digits and "-" in non-empty dot-separated
//     labels, no label starting with "xn--", lower-cased; a host whose last
//     label looks like a number must be a dotted-quad IPv4 address in
//     canonical form (four decimal parts 0 to 255, no leading zeros);
//   - an optional port of one or more digits up to 65535 (443 is dropped);
//   - path, query and fragment of printable ASCII that the standard keeps
//     unchanged, "%" only before two hex digits, no "." or ".." path
//     segments (also written with %2e), and never "\".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace commands {

struct HttpsUrl {
    std::string host;                  // lower case
    std::optional<std::uint16_t> port;  // none for 443 or no port
    std::string path;                  // begins with "/"
    std::optional<std::string> query;     // without "?"
    std::optional<std::string> fragment;  // without "#"

    // The standard's serialisation ("href").
    std::string serialize() const;
};

std::optional<HttpsUrl> parse_https_url(std::string_view text);

}  // namespace commands
