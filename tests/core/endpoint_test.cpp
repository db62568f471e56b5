// The "oxa-core" endpoint: origin, route, method, status, body and the
// headers in their order.
#include <gtest/gtest.h>

#include "native_core/core_endpoint.hpp"
#include "support/packets.hpp"

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view page = "oxapaint://localhost";

const Headers common = {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}};

// Adds the cross-origin headers after the common ones. The test compares whole lists, so the order
// here is part of what is checked.
Headers trusted_headers(const std::string& origin) {
    Headers headers = common;
    headers.emplace_back("Access-Control-Allow-Origin", origin);
    headers.emplace_back("Access-Control-Allow-Methods", "POST, OPTIONS");
    headers.emplace_back("Access-Control-Allow-Headers", "content-type");
    return headers;
}

std::string text(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

struct EndpointCase {
    std::string name;
    std::string method;
    std::string path;
    // An absent header is nullopt, which differs from the text "null" that a browser sends for an
    // opaque origin.
    std::optional<std::string> origin;
    std::vector<std::uint8_t> body;
    int status;
    std::string answer;  // the body as text; for 200 only its length is checked
};

// GoogleTest finds this overload by argument type and prints the row's name instead of its raw
// bytes.
void PrintTo(const EndpointCase& row, std::ostream* out) { *out << row.name; }

const auto paper_size = test_support::packet("paper_size", {});

// Rows that break two rules fix the order of the checks: origin, then route, then method. GET
// /other gives 403 from a foreign origin but 404 from the page, and only GET /call gets as far as
// 405.
std::vector<EndpointCase> cases() {
    const std::string o(page);
    return {
        {"no origin header", "POST", "/call", std::nullopt, paper_size, 403, "Untrusted core origin"},
        {"http localhost", "POST", "/call", "http://localhost", paper_size, 403, "Untrusted core origin"},
        {"https localhost", "POST", "/call", "https://localhost", paper_size, 403, "Untrusted core origin"},
        {"page origin with a path", "POST", "/call", o + "/", paper_size, 403, "Untrusted core origin"},
        {"page origin with a control byte", "POST", "/call", o + "\x01", paper_size, 403, "Untrusted core origin"},
        {"opaque origin", "POST", "/call", "null", paper_size, 403, "Untrusted core origin"},
        {"untrusted wins over a wrong route", "GET", "/other", "http://evil.example", {}, 403,
         "Untrusted core origin"},
        {"trusted OPTIONS", "OPTIONS", "/call", o, {}, 204, ""},
        {"trusted GET", "GET", "/call", o, {}, 405, "POST required"},
        {"route before method", "GET", "/other", o, {}, 404, "Unknown core route"},
        {"a segment after the route", "POST", "/call/more", o, paper_size, 404, "Unknown core route"},
        {"empty path counts as the root", "POST", "", o, paper_size, 404, "Unknown core route"},
        {"query string is served", "POST", "/call?t=1", o, paper_size, 200, std::string(8, '\0')},
        {"refused packet", "POST", "/call", o, {1, 2, 3}, 400, "Invalid packet size"},
        {"served packet", "POST", "/call", o, paper_size, 200, std::string(8, '\0')},
    };
}

class EndpointChecks : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointChecks, AnswersWithStatusBodyAndHeaders) {
    const EndpointCase& row = GetParam();
    const auto response = native_core::handle_core_request(row.method, row.path, row.origin, row.body, page);
    EXPECT_EQ(response.status, row.status);
    if (row.status == 200) {
        EXPECT_EQ(response.body.size(), row.answer.size());
    } else {
        EXPECT_EQ(text(response.body), row.answer);
    }
    // A refused origin gets the common headers alone, with nothing that lets it read the answer.
    // The origin is dereferenced only for other statuses, so a row without one must expect 403.
    EXPECT_EQ(response.headers, row.status == 403 ? common : trusted_headers(*row.origin));
}

INSTANTIATE_TEST_SUITE_P(Table, EndpointChecks, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string name;
    // Test names may hold only letters, digits and underscores, so "trusted GET" becomes
    // "trusted_GET". Row names must still differ after this replacement. The cast is needed
    // because isalnum is undefined for negative char values.
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(CoreScheme, RegistersTheHandlerUnderOxaCore) {
    const auto registration = native_core::core_scheme(std::string(page));
    EXPECT_EQ(registration.scheme, "oxa-core");
    shell::SchemeRequest request;
    request.method = "POST";
    request.uri = "oxa-core://localhost/call";
    request.path = "/call";
    request.origin = std::string(page);
    request.body = paper_size;
    const auto response = registration.handler(request);
    EXPECT_EQ(response.status, 200);
    // Read as a little-endian double, these bytes are 0x4070000000000000, which is 256. The table
    // above checks only the length of this answer.
    EXPECT_EQ(response.body, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0x70, 0x40}));
    // Only the origin changes, so the 403 shows that the registered handler compares it with the
    // page given to core_scheme.
    request.origin = "http://localhost";
    EXPECT_EQ(registration.handler(request).status, 403);
}

}  // namespace
