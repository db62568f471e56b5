/*
 * Answers the page's packet requests by checking the origin, then the route, then the method, and
 * handing the body of a POST to the core. Because of that order a foreign origin gets 403 whatever
 * else it asked for. core_scheme binds the expected origin into the handler that the shell calls,
 * and nothing is kept from one request to the next.
 */
#include "native_core/core_endpoint.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "core/native/handle_packet.hpp"

namespace native_core {
namespace {

std::vector<std::uint8_t> text_body(std::string_view text) { return {text.begin(), text.end()}; }

// Visible ASCII or tabs, and byte for byte the page's origin.
bool trusted(const std::optional<std::string>& origin, std::string_view trusted_origin) {
    // A request without an Origin header is refused like one from elsewhere.
    if (!origin) return false;
    const bool visible = std::all_of(origin->begin(), origin->end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 32 && byte <= 126);
    });
    return visible && *origin == trusted_origin;
}

std::string_view route_of(std::string_view path) {
    // Without a "?" or "#" the search gives npos and substr keeps the whole path. "/call?x=1"
    // becomes "/call", and "?x=1" becomes "/".
    path = path.substr(0, path.find_first_of("?#"));
    return path.empty() ? std::string_view("/") : path;
}

}  // namespace

shell::SchemeResponse handle_core_request(std::string_view method, std::string_view path,
                                          const std::optional<std::string>& origin, std::span<const std::uint8_t> body,
                                          std::string_view trusted_origin) {
    shell::SchemeResponse response;
    response.headers = {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}};
    if (!trusted(origin, trusted_origin)) {
        response.status = 403;
        response.body = text_body("Untrusted core origin");
        return response;
    }
    // trusted() was true, so origin holds a value. These headers let the page read the answer,
    // refusals of route and method included; the 403 above goes out without them.
    response.headers.emplace_back("Access-Control-Allow-Origin", *origin);
    response.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
    response.headers.emplace_back("Access-Control-Allow-Headers", "content-type");

    if (route_of(path) != core_route) {
        response.status = 404;
        response.body = text_body("Unknown core route");
    } else if (method == "OPTIONS") {
        // A browser's preflight needs only the headers set above, so there is no body.
        response.status = 204;
    } else if (method != "POST") {
        response.status = 405;
        response.body = text_body("POST required");
    } else {
        try {
            auto answer = core::handle_packet(body);
            if (answer.ok()) {
                response.status = 200;
                response.body = std::move(answer).value();
            } else {
                response.status = 400;
                response.body = text_body(answer.error());
            }
        } catch (const std::bad_alloc&) {
            // A 64-megapixel answer can still fail to be allocated; the page
            // gets an error instead of a frozen request.
            response.status = 500;
            response.body = text_body("The native core ran out of memory");
        }
    }
    return response;
}

shell::SchemeRegistration core_scheme(std::string trusted_origin) {
    // The handler outlives this call and handle_core_request takes only a view, so the lambda owns
    // the origin text.
    return {std::string(core_scheme_name), [trusted_origin = std::move(trusted_origin)](const shell::SchemeRequest& request) {
                return handle_core_request(request.method, request.path, request.origin, request.body, trusted_origin);
            }};
}

}  // namespace native_core
