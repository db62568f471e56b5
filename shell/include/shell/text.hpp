// Small text rules the shell applies at its edges: UTF-8 checks, the page's
// origin, dropped-file lists and file-dialog names. Pure, so they are tested
// without a display.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Invalid sequences and NUL bytes become U+FFFD, so the text survives a trip
// through C strings and the page's string type unchanged otherwise.
std::string sanitized_utf8(std::string_view text);

// True when uri lies on origin (e.g. "oxapaint://localhost"): the origin
// followed by nothing, "/", "?" or "#". "oxapaint://localhost.evil/" and
// "oxapaint://localhost:8080/" are other origins.
bool is_on_origin(std::string_view uri, std::string_view origin);

// The local path of a file URI ("file:///a%20b" or "file://localhost/a"),
// percent-decoded. Nothing for another host, another scheme, an encoded NUL,
// a relative path or a path that is not valid UTF-8.
std::optional<std::string> path_from_file_uri(std::string_view uri);

// The local paths of a text/uri-list (lines ending in CRLF or LF; lines
// starting with "#" are comments), in order; other entries are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view list);

// A file-dialog pattern that matches extension in any letter case, as GTK
// matches patterns case-sensitively: "png" gives "*.[pP][nN][gG]".
std::string case_insensitive_pattern(std::string_view extension);

// The name chosen in a save dialog with the filter's extension appended when
// the file name has none ("picture" gives "picture.png"; "picture." gives
// "picture.png"; ".hidden" gives ".hidden.png"; "archive.tar" stays).
std::string with_default_extension(std::string_view path, std::string_view extension);

}  // namespace shell
