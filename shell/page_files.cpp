/*
 * Turns a lookup of embedded files into a scheme handler that checks the method, maps the path,
 * then answers with the file or a short plain-text error.
 */
#include "shell/page_files.hpp"

#include <utility>

namespace shell {

namespace {

SchemeResponse text_response(int status, std::string_view text) {
    SchemeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
    response.body.assign(text.begin(), text.end());
    return response;
}

}  // namespace

std::string page_origin(std::string_view page_scheme) { return std::string(page_scheme) + "://localhost"; }

SchemeHandler page_files_handler(AssetLookup assets) {
    return [assets = std::move(assets)](const SchemeRequest& request) {
        if (request.method != "GET" && request.method != "HEAD") return text_response(405, "Method not allowed");
        // An empty path counts as the root too, as a URI may have none.
        const std::string path = request.path.empty() || request.path == "/" ? std::string("/index.html") : request.path;
        // Calling an empty std::function would throw, so a missing lookup ends as 404.
        auto asset = assets ? assets(path) : std::nullopt;
        if (!asset) return text_response(404, "Not found");
        SchemeResponse response;
        response.headers = {{"Content-Type", asset->content_type},
                            {"Cache-Control", "no-cache"},
                            {"X-Content-Type-Options", "nosniff"}};
        // HEAD gets the same status and headers as GET, with the body left empty.
        if (request.method == "GET") response.body.assign(asset->bytes.begin(), asset->bytes.end());
        return response;
    };
}

}  // namespace shell
