// The checks an HTTP request passes before its body is read: host, origin,
// path and method, in that order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace automation {

struct HttpRefusal {
    int status;
    std::string body;
    bool allow_post = false;  // a 405 names the method that works
};

struct HttpHead {
    std::string_view method;
    std::string_view target;
    std::optional<std::string_view> host;    // the first Host header
    std::optional<std::string_view> origin;  // the first Origin header
};

// Only this machine's own names with the endpoint's port pass: a page from
// elsewhere that reaches the port through DNS rebinding or a cross-site
// request carries a foreign Host or Origin.
std::optional<HttpRefusal> check_http_head(const HttpHead& head, std::uint16_t port);

inline constexpr const char* PLAIN_TEXT = "text/plain; charset=UTF-8";

}  // namespace automation
