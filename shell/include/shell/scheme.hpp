// Custom URI schemes served to the page (the page's own scheme and
// "oxa-core"). Plain data, so handlers are tested without a web view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell {

struct SchemeRequest {
    std::string method;               // "POST", "OPTIONS", ...
    std::string uri;                  // the whole request URI
    std::string path;                 // without query; "" when the URI has none
    std::optional<std::string> origin;  // raw bytes of the "Origin" header
    std::vector<std::uint8_t> body;   // read completely before the handler runs
};

struct SchemeResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
    std::vector<std::uint8_t> body;
};

// Runs on a worker thread, so the main loop stays responsive while the page
// waits; the shell finishes the request on the main thread exactly once,
// also when the handler throws (status 500), the view is gone or the program
// is ending. Registered schemes are secure and CORS-enabled.
// The handler may move the body out of the request.
using SchemeHandler = std::function<SchemeResponse(SchemeRequest&)>;

struct SchemeRegistration {
    std::string scheme;  // e.g. "oxa-core"
    SchemeHandler handler;
    // A larger body is answered 413 without running the handler.
    std::size_t max_body_bytes = std::size_t{512} << 20;
};

}  // namespace shell
