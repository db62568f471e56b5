// The "oxa-core" scheme endpoint: the page posts a core packet to
// oxa-core://localhost/call and gets the result bytes (200) or the core's
// refusal text (400). Only the page's own origin is served.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/scheme.hpp"

namespace native_core {

inline constexpr std::string_view core_scheme_name = "oxa-core";
inline constexpr std::string_view core_route = "/call";

// Pure: the response to one request. `origin` holds the raw bytes of the
// request's Origin header, if it had one; the caller is trusted only when
// that value equals `trusted_origin` exactly.
shell::SchemeResponse handle_core_request(std::string_view method, std::string_view path,
                                          const std::optional<std::string>& origin, std::span<const std::uint8_t> body,
                                          std::string_view trusted_origin);

// The registration of the endpoint for the shell, which runs the handler on
// a worker thread and finishes the request on the main thread.
shell::SchemeRegistration core_scheme(std::string trusted_origin);

}  // namespace native_core
