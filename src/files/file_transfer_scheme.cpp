/*
 * Serves the page's raw byte transfers over a custom scheme. A request must pass the origin check
 * and then the method check before its route selects one stash operation: store a whole body,
 * reserve a size, fill a reserved transfer in parts, take bytes out or drop them. The stash's
 * outcomes become status codes, and new tokens travel back as the response text.
 * file_transfer_scheme binds the handler to the shared stash for registration.
 */
#include "files/file_transfer_scheme.hpp"

#include "files/image_format.hpp"

#include <optional>

namespace files {
namespace {

std::vector<std::uint8_t> text_body(std::string_view text) { return {text.begin(), text.end()}; }

shell::SchemeResponse text_response(shell::SchemeResponse response, int status, std::string_view text) {
    response.status = status;
    response.body = text_body(text);
    return response;
}

// A whole decimal number without sign or leading zeros, of at most 18 digits.
std::optional<std::uint64_t> decimal(std::string_view text) {
    // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop cannot overflow. "0" is
    // accepted, while "007" and an empty text are not.
    if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

shell::SchemeResponse put_part(shell::SchemeResponse response, std::string_view rest, const std::vector<std::uint8_t>& body,
                               TransferStash& stash) {
    // rest has the form token/offset: "abc/4096" gives the token "abc" and the offset 4096. A
    // missing slash, a second slash or a malformed number all end as an unknown route.
    const std::size_t slash = rest.find('/');
    const auto offset = slash == std::string_view::npos ? std::nullopt : decimal(rest.substr(slash + 1));
    if (!offset) return text_response(std::move(response), 404, "Unknown route");
    if (*offset > MAX_IMAGE_FILE_BYTES) return text_response(std::move(response), 400, "Part outside its transfer");
    switch (stash.put_part(rest.substr(0, slash), *offset, body)) {
        case TransferStash::PartOutcome::Stored:
            return text_response(std::move(response), 200, "");
        case TransferStash::PartOutcome::UnknownToken:
            return text_response(std::move(response), 404, "Unknown transfer");
        case TransferStash::PartOutcome::OutOfRange:
            break;
    }
    return text_response(std::move(response), 400, "Part outside its transfer");
}

}  // namespace

shell::SchemeResponse handle_transfer_request(shell::SchemeRequest& request, TransferStash& stash,
                                              std::string_view trusted_origin) {
    shell::SchemeResponse response;
    response.headers = {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}};
    // A missing origin is refused like a wrong one. The Access-Control headers are added only
    // after this test, so the refusal goes out without them.
    if (!request.origin || *request.origin != trusted_origin) return text_response(std::move(response), 403, "Untrusted origin");
    response.headers.emplace_back("Access-Control-Allow-Origin", *request.origin);
    response.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
    response.headers.emplace_back("Access-Control-Allow-Headers", "content-type");

    std::string_view route = request.path;
    // Without a query or fragment the search gives npos, and substr keeps the whole path. The view
    // points into request.path, which must stay unchanged while route is in use.
    route = route.substr(0, route.find_first_of("?#"));
    // A preflight request is answered for any route and never reaches the stash.
    if (request.method == "OPTIONS") {
        response.status = 204;
        return response;
    }
    if (request.method != "POST") return text_response(std::move(response), 405, "POST required");
    if (route == "/put") {
        if (request.body.size() > MAX_IMAGE_FILE_BYTES) return text_response(std::move(response), 413, "Too large");
        // Moving the body out avoids a second copy of a large file and is why the request is not
        // const.
        return text_response(std::move(response), 200, stash.put(std::move(request.body)));
    }
    constexpr std::string_view reserve = "/reserve/";
    if (route.starts_with(reserve)) {
        const auto size = decimal(route.substr(reserve.size()));
        if (!size) return text_response(std::move(response), 404, "Unknown route");
        if (*size > MAX_IMAGE_FILE_BYTES) return text_response(std::move(response), 413, "Too large");
        return text_response(std::move(response), 200, stash.reserve(static_cast<std::size_t>(*size)));
    }
    constexpr std::string_view part = "/part/";
    if (route.starts_with(part)) return put_part(std::move(response), route.substr(part.size()), request.body, stash);
    constexpr std::string_view take = "/take/";
    if (route.starts_with(take)) {
        auto bytes = stash.take(route.substr(take.size()));
        if (!bytes) return text_response(std::move(response), 404, "Unknown transfer");
        response.status = 200;
        response.body = std::move(*bytes);
        return response;
    }
    constexpr std::string_view drop = "/drop/";
    if (route.starts_with(drop)) {
        // The answer is 200 whatever the token was, as no outcome of abandon is looked at.
        stash.abandon(route.substr(drop.size()));
        return text_response(std::move(response), 200, "");
    }
    return text_response(std::move(response), 404, "Unknown route");
}

shell::SchemeRegistration file_transfer_scheme(std::shared_ptr<TransferStash> stash, std::string trusted_origin) {
    shell::SchemeRegistration registration;
    registration.scheme = FILE_TRANSFER_SCHEME;
    // One byte over the largest file, so the handler tells "too large" itself.
    registration.max_body_bytes = MAX_IMAGE_FILE_BYTES + 1;
    // The handler owns a share of the stash and its own copy of the origin, so neither depends on
    // the caller's variables.
    registration.handler = [stash = std::move(stash), origin = std::move(trusted_origin)](shell::SchemeRequest& request) {
        return handle_transfer_request(request, *stash, origin);
    };
    return registration;
}

}  // namespace files
