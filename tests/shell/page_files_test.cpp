// The page scheme's file handler.
#include <gtest/gtest.h>

#include "shell/page_files.hpp"

namespace {

shell::SchemeResponse get(const shell::SchemeHandler& handler, std::string path, std::string method = "GET") {
    shell::SchemeRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    // Uses request.path, since path has been moved from.
    request.uri = "oxapaint://localhost" + request.path;
    return handler(request);
}

// Compares names exactly, case included, and returns the first match; a missing header gives an
// empty string.
std::string header(const shell::SchemeResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name) return value;
    }
    return {};
}

TEST(PageFiles, ServesEmbeddedFilesWithTheirTypes) {
    // The lookup knows two paths; with nullopt it reports a missing file, which the handler turns
    // into 404.
    const auto handler = shell::page_files_handler([](std::string_view path) -> std::optional<shell::Asset> {
        if (path == "/index.html") return shell::Asset{"text/html; charset=utf-8", "<html>"};
        // The explicit length keeps the zero byte, where a plain literal would end, so the body
        // must have 3 bytes.
        if (path == "/assets/app.js") return shell::Asset{"text/javascript; charset=utf-8", std::string("a\0b", 3)};
        return std::nullopt;
    });
    const auto page = get(handler, "/index.html");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(header(page, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(std::string(page.body.begin(), page.body.end()), "<html>");
    // The root path serves the index page.
    EXPECT_EQ(get(handler, "/").body, page.body);

    const auto script = get(handler, "/assets/app.js");
    EXPECT_EQ(header(script, "Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(script.body.size(), 3u);

    const auto head = get(handler, "/index.html", "HEAD");
    EXPECT_EQ(head.status, 200);
    // HEAD gets the status of GET without the body.
    EXPECT_TRUE(head.body.empty());

    EXPECT_EQ(get(handler, "/missing.js").status, 404);
    EXPECT_EQ(get(handler, "/INDEX.HTML").status, 404);
    // The file exists, so the method alone causes the 405.
    EXPECT_EQ(get(handler, "/index.html", "POST").status, 405);
}

}  // namespace
