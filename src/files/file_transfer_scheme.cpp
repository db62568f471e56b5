#include "files/file_transfer_scheme.hpp"

#include "files/image_format.hpp"

namespace files {
namespace {

std::vector<std::uint8_t> text_body(std::string_view text) { return {text.begin(), text.end()}; }

shell::SchemeResponse text_response(shell::SchemeResponse response, int status, std::string_view text) {
    response.status = status;
    response.body = text_body(text);
    return response;
}

}  // namespace

shell::SchemeResponse handle_transfer_request(shell::SchemeRequest& request, TransferStash& stash,
                                              std::string_view trusted_origin) {
    shell::SchemeResponse response;
    response.headers = {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}};
    if (!request.origin || *request.origin != trusted_origin) return text_response(std::move(response), 403, "Untrusted origin");
    response.headers.emplace_back("Access-Control-Allow-Origin", *request.origin);
    response.headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
    response.headers.emplace_back("Access-Control-Allow-Headers", "content-type");

    std::string_view route = request.path;
    route = route.substr(0, route.find_first_of("?#"));
    if (request.method == "OPTIONS") {
        response.status = 204;
        return response;
    }
    if (request.method != "POST") return text_response(std::move(response), 405, "POST required");
    if (route == "/put") {
        if (request.body.size() > MAX_IMAGE_FILE_BYTES) return text_response(std::move(response), 413, "Too large");
        return text_response(std::move(response), 200, stash.put(std::move(request.body)));
    }
    constexpr std::string_view take = "/take/";
    if (route.starts_with(take)) {
        auto bytes = stash.take(route.substr(take.size()));
        if (!bytes) return text_response(std::move(response), 404, "Unknown transfer");
        response.status = 200;
        response.body = std::move(*bytes);
        return response;
    }
    return text_response(std::move(response), 404, "Unknown route");
}

shell::SchemeRegistration file_transfer_scheme(std::shared_ptr<TransferStash> stash, std::string trusted_origin) {
    shell::SchemeRegistration registration;
    registration.scheme = FILE_TRANSFER_SCHEME;
    // One byte over the largest file, so the handler tells "too large" itself.
    registration.max_body_bytes = MAX_IMAGE_FILE_BYTES + 1;
    registration.handler = [stash = std::move(stash), origin = std::move(trusted_origin)](shell::SchemeRequest& request) {
        return handle_transfer_request(request, *stash, origin);
    };
    return registration;
}

}  // namespace files
