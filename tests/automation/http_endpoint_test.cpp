// The loopback HTTP endpoint, spoken to with raw sockets: the checks in
// their order, the size limit, the answers, and switching on and off.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "support/page_simulator.hpp"
#include "support/test_names.hpp"
#include "support/sockets.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::http_exchange;

namespace {

// Must stay larger than PING, which is 40 bytes: BodySizeLimit subtracts PING's length from it in
// unsigned arithmetic, and a smaller limit would wrap round to a huge padding.
constexpr std::uint64_t BODY_LIMIT = 256;
const std::string PING = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
// Compared as text, so the order of the keys matters: nlohmann::json writes object keys sorted,
// which puts "id" before "jsonrpc" whatever order the request used.
const std::string PONG = R"({"id":1,"jsonrpc":"2.0","result":{}})";

// Replaces every "{P}", since a head may name the port in both Host and Origin. The loop ends
// because the digits put in never form a new placeholder. With port 8080, "localhost:1{P}" becomes
// "localhost:18080", which is how the table gets a wrong port.
std::string replace_port(std::string text, std::uint16_t port) {
    for (std::size_t at; (at = text.find("{P}")) != std::string::npos;) text.replace(at, 3, std::to_string(port));
    return text;
}

// Starts a bridge with a simulated page on a free port for each test and switches its HTTP
// endpoint on. The page echoes the arguments of a call as its value. Tests talk to the endpoint
// through send(), or open a Connection themselves when the timing of the bytes matters.
class HttpEndpoint : public ::testing::Test {
protected:
    void SetUp() override {
        port = testing_support::free_port();
        automation::BridgeOptions options;
        options.http.max_body_bytes = BODY_LIMIT;
        // Room for sixteen bodies of the largest size, so the budget does not get in the way of
        // the tests on this fixture.
        options.http.body_budget_bytes = 4096;
        ready = testing_support::make_ready_bridge(
            [](const testing_support::PageCall& call) { return testing_support::ok_reply(call.arguments); }, options, port);
        ASSERT_TRUE(ready.bridge->set_http_enabled(true).ok());
    }
    void TearDown() override { ready.bridge->set_http_enabled(false); }

    // head: the request line and headers, "{P}" for the port; the body gets
    // its Content-Length unless the head already says how it is sent.
    testing_support::HttpAnswer send(const std::string& head, const std::string& body = PING) {
        std::string request = replace_port(head, port);
        // The search is case-sensitive and covers the whole head. A head that names its own length
        // is sent as it is, so a test can declare a length that the body does not have.
        if (request.find("Content-Length") == std::string::npos && request.find("chunked") == std::string::npos) {
            request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        }
        // Each header line already ends in a line break, so one more makes the blank line that
        // closes the header. A head without its final break would run into this one and leave the
        // header unfinished.
        return http_exchange(port, request + "\r\n" + body);
    }

    std::uint16_t port = 0;
    testing_support::ReadyBridge ready;
};

struct Case {
    const char* label;
    const char* head;
    int status;
    const char* body;  // nullptr: the ping's reply
};

// Rows with more than one fault fix the order of the checks: host, origin, path, method. "host
// checked before path" sends GET to /other with a foreign host, and any of the three could refuse
// it, but the expected answer is the 403 for the host. A change of order in the endpoint shows up
// in these rows first.
const Case CASES[] = {
    {"numeric host", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{P}\r\n", 200, nullptr},
    {"named host", "POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", 200, nullptr},
    {"root path", "POST / HTTP/1.1\r\nHost: localhost:{P}\r\n", 200, nullptr},
    {"query ignored", "POST /mcp?session=1 HTTP/1.1\r\nHost: localhost:{P}\r\n", 200, nullptr},
    {"header names in any case", "POST /mcp HTTP/1.1\r\nhOsT: localhost:{P}\r\norigin: http://localhost:{P}\r\n", 200, nullptr},
    {"matching origin", "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{P}\r\nOrigin: http://127.0.0.1:{P}\r\n", 200, nullptr},
    {"host in capitals", "POST /mcp HTTP/1.1\r\nHost: LOCALHOST:{P}\r\n", 403, "Forbidden host"},
    {"host without port", "POST /mcp HTTP/1.1\r\nHost: localhost\r\n", 403, "Forbidden host"},
    {"other port", "POST /mcp HTTP/1.1\r\nHost: localhost:1{P}\r\n", 403, "Forbidden host"},
    {"foreign host", "POST /mcp HTTP/1.1\r\nHost: attacker.example:{P}\r\n", 403, "Forbidden host"},
    {"no host", "POST /mcp HTTP/1.1\r\n", 403, "Forbidden host"},
    {"host checked before path", "GET /other HTTP/1.1\r\nHost: example.com\r\n", 403, "Forbidden host"},
    {"null origin", "POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nOrigin: null\r\n", 403, "Forbidden origin"},
    {"https origin", "POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nOrigin: https://localhost:{P}\r\n", 403, "Forbidden origin"},
    {"origin of the other host name", "POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nOrigin: http://127.0.0.1:{P}\r\n", 403,
     "Forbidden origin"},
    {"foreign origin", "POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nOrigin: http://evil.example\r\n", 403, "Forbidden origin"},
    {"origin checked before path", "POST /x HTTP/1.1\r\nHost: localhost:{P}\r\nOrigin: null\r\n", 403, "Forbidden origin"},
    {"trailing slash", "POST /mcp/ HTTP/1.1\r\nHost: localhost:{P}\r\n", 404, "Oxa Paint's MCP endpoint is /mcp"},
    {"other path", "POST /api HTTP/1.1\r\nHost: localhost:{P}\r\n", 404, "Oxa Paint's MCP endpoint is /mcp"},
    {"path checked before method", "GET /api HTTP/1.1\r\nHost: localhost:{P}\r\n", 404, "Oxa Paint's MCP endpoint is /mcp"},
    {"get", "GET /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", 405, "POST JSON-RPC messages to /mcp"},
    {"delete", "DELETE /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", 405, "POST JSON-RPC messages to /mcp"},
    {"method in lower case", "post /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", 405, "POST JSON-RPC messages to /mcp"},
};

class Checks : public HttpEndpoint, public ::testing::WithParamInterface<Case> {};

// Refusals are plain text and replies are JSON, so the row's body pointer selects which content
// type to expect. Both kinds must announce that the connection closes.
TEST_P(Checks, Answer) {
    const auto& row = GetParam();
    auto answer = send(row.head);
    EXPECT_EQ(answer.status, row.status) << row.label << "\n" << answer.raw;
    if (row.body) {
        EXPECT_EQ(answer.body, row.body) << row.label;
        EXPECT_EQ(answer.headers["content-type"], "text/plain; charset=UTF-8") << row.label;
        // Counting tells an absent header from an empty one: Allow belongs to the 405 answer and
        // must not appear on the other refusals.
        EXPECT_EQ(answer.headers.count("allow"), row.status == 405 ? 1u : 0u) << row.label;
        if (row.status == 405) {
            EXPECT_EQ(answer.headers["allow"], "POST");
        }
    } else {
        EXPECT_EQ(answer.body, PONG) << row.label;
        EXPECT_EQ(answer.headers["content-type"], "application/json") << row.label;
    }
    EXPECT_EQ(answer.headers["connection"], "close") << row.label;
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, so the labels, which contain spaces, go through test_name first. Two rows must not have
// labels that turn into the same name.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return testing_support::test_name(info.param.label); }

INSTANTIATE_TEST_SUITE_P(Requests, Checks, ::testing::ValuesIn(CASES), case_name);

TEST_F(HttpEndpoint, AnswersWithoutAReply) {
    // A message without an id is a notification, which gets no JSON-RPC reply, so the endpoint
    // acknowledges it with 202 and an empty body. The empty batch below also has nothing to reply
    // to.
    const auto notification = send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", R"({"method":"notifications/initialized"})");
    EXPECT_EQ(notification.status, 202);
    EXPECT_EQ(notification.body, "");
    const auto batch = send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", "[]");
    EXPECT_EQ(batch.status, 202);
}

TEST_F(HttpEndpoint, BadJsonIsAParseErrorReply) {
    // The fault lies in the JSON, not in the HTTP request, so the status stays 200 and the error
    // travels in the reply. Its id is null even though the broken text contains "id":1, because no
    // message was parsed from it.
    auto answer = send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", "{\"id\":1,");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers["content-type"], "application/json");
    const auto reply = json::parse(answer.body);
    EXPECT_EQ(reply["error"]["code"], -32700);
    EXPECT_TRUE(reply["error"]["message"].get<std::string>().starts_with("Parse error: ")) << answer.body;
    EXPECT_TRUE(reply["id"].is_null());
}

TEST_F(HttpEndpoint, BodySizeLimit) {
    // 40 bytes of ping and 216 spaces make exactly 256. Spaces after a JSON value are allowed, so
    // the padded ping still gets its normal reply, and one more space tips it over the limit.
    const std::string fits = PING + std::string(BODY_LIMIT - PING.size(), ' ');
    EXPECT_EQ(send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", fits).body, PONG);
    const auto over = send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n", fits + " ");
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.body, "Request too large");
}

TEST_F(HttpEndpoint, ChunkedBodies) {
    // Sends the body as a single chunk: its size in hexadecimal, the bytes, then the zero chunk
    // that ends the body. For the 40-byte ping the size line is "28".
    const auto chunked = [](const std::string& body) {
        std::ostringstream out;
        out << std::hex << body.size() << "\r\n" << body << "\r\n0\r\n\r\n";
        return out.str();
    };
    const std::string head = "POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nTransfer-Encoding: chunked\r\n";
    EXPECT_EQ(send(head, chunked(PING)).body, PONG);
    // 296 bytes, and no Content-Length to judge by, so the limit has to be applied to the chunks
    // themselves.
    const auto over = send(head, chunked(PING + std::string(BODY_LIMIT, ' ')));
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.body, "Request too large");
}

TEST_F(HttpEndpoint, AHugeLengthWithAForeignHostIsRefusedForTheHost) {
    // No body byte follows either head, so both answers must come from the header alone. An
    // endpoint that waited for the declared body first would not give them.
    const auto answer = send("POST /mcp HTTP/1.1\r\nHost: evil.example\r\nContent-Length: 999999999999\r\n", "");
    EXPECT_EQ(answer.status, 403);
    EXPECT_EQ(answer.body, "Forbidden host");
    const auto own = send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nContent-Length: 999999999999\r\n", "");
    EXPECT_EQ(own.status, 413);
}

TEST_F(HttpEndpoint, ContinueOnlyAfterTheChecks) {
    {
        // The 40 declared bytes are never sent: the refusal has to arrive without them and without
        // an interim answer before it.
        testing_support::Connection connection(port);
        connection.send(replace_port("POST /mcp HTTP/1.1\r\nHost: evil.example\r\nExpect: 100-continue\r\nContent-Length: 40\r\n\r\n", port));
        const auto raw = connection.read_all();
        EXPECT_EQ(raw.find("100 Continue"), std::string::npos) << raw;
        EXPECT_EQ(testing_support::parse_http_answer(raw).status, 403);
    }
    {
        testing_support::Connection connection(port);
        connection.send(replace_port("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nExpect: 100-continue\r\nContent-Length: " +
                                         std::to_string(PING.size()) + "\r\n\r\n",
                                     port));
        // The body is held back until the interim answer has arrived, as a client using Expect
        // does. Reading only to the blank line leaves the final answer for read_all.
        const auto interim = connection.read_until("\r\n\r\n");
        EXPECT_TRUE(interim.starts_with("HTTP/1.1 100 Continue\r\n")) << interim;
        connection.send(PING);
        const auto answer = testing_support::parse_http_answer(connection.read_all());
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, PONG);
    }
    {
        // Over the limit: no invitation to send the body.
        testing_support::Connection connection(port);
        connection.send(replace_port("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nExpect: 100-continue\r\nContent-Length: " +
                                         std::to_string(BODY_LIMIT + 1) + "\r\n\r\n",
                                     port));
        const auto raw = connection.read_all();
        EXPECT_EQ(raw.find("100 Continue"), std::string::npos) << raw;
        EXPECT_EQ(testing_support::parse_http_answer(raw).status, 413);
    }
}

TEST_F(HttpEndpoint, OneRequestPerConnection) {
    testing_support::Connection connection(port);
    const std::string request = replace_port("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nContent-Length: " +
                                                 std::to_string(PING.size()) + "\r\n\r\n" + PING,
                                             port);
    // Both requests go out in one send, so the second can already be waiting when the first is
    // answered. The search below starts at 1 to skip the status line of the first answer, which
    // sits at position 0.
    connection.send(request + request);
    const auto raw = connection.read_all();
    EXPECT_EQ(testing_support::parse_http_answer(raw).body, PONG);
    EXPECT_EQ(raw.find("HTTP/1.1", 1), std::string::npos) << raw;
}

TEST_F(HttpEndpoint, SwitchingOffServesNoMore) {
    // Opened while the endpoint runs but used only after it has stopped: connections accepted
    // earlier must be dropped too, not just new ones refused.
    testing_support::Connection idle(port);
    ASSERT_TRUE(idle.connected());
    std::this_thread::sleep_for(20ms);  // let the endpoint take the connection
    ASSERT_TRUE(ready.bridge->set_http_enabled(false).ok());
    EXPECT_FALSE(ready.bridge->http_status().running);
    idle.send(replace_port("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\nContent-Length: " + std::to_string(PING.size()) +
                               "\r\n\r\n" + PING,
                           port));
    EXPECT_EQ(idle.read_all(), "");
    EXPECT_FALSE(testing_support::Connection(port).connected());

    // And on again: a fresh server on the same port.
    ASSERT_TRUE(ready.bridge->set_http_enabled(true).ok());
    EXPECT_EQ(send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n").body, PONG);
}

TEST_F(HttpEndpoint, SwitchingOnTwiceKeepsTheServer) {
    // SetUp has already switched the endpoint on. A second call must succeed and not try to bind
    // the port again, which would fail because the running server holds it.
    ASSERT_TRUE(ready.bridge->set_http_enabled(true).ok());
    EXPECT_TRUE(ready.bridge->http_status().running);
    EXPECT_EQ(send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n").body, PONG);
}

TEST_F(HttpEndpoint, AgentControlCanSwitchItselfOff) {
    // This request arrives through the very server it stops, so its answer must be delivered
    // before the connection goes down. By the time the client has that answer, the status must
    // already say the endpoint is off.
    const auto answer = send("POST /mcp HTTP/1.1\r\nHost: localhost:{P}\r\n",
                             R"({"id":2,"method":"tools/call","params":{"name":"agent_control","arguments":{"enabled":false}}})");
    EXPECT_EQ(answer.status, 200);
    // The tool's result is JSON carried as a string inside the text content, hence the comparison
    // with text and not with an object.
    EXPECT_EQ(json::parse(answer.body)["result"]["content"][0]["text"], R"({"http_enabled":false})");
    EXPECT_FALSE(ready.bridge->http_status().running);
}

// The endpoint with limits a test can reach quickly: small bodies, a small
// budget that four large bodies fill, few connections, short times.
class HttpEndpointLimits : public ::testing::Test {
protected:
    static constexpr std::uint64_t LARGE_BODY = 1 << 20;

    // Called by each test instead of SetUp, because the time limit differs: 30 seconds where
    // nothing may expire, 300 ms where expiry is what the test looks for. It sets the same limit
    // for header, body and answer.
    void start(std::chrono::milliseconds timeout) {
        port = testing_support::free_port();
        automation::BridgeOptions options;
        options.http.max_body_bytes = LARGE_BODY;
        options.http.body_budget_bytes = 4 * LARGE_BODY;
        // 65536 bytes. The 40-byte ping stays below this and is answered even with the budget used
        // up, while the 200 KiB bodies are above it and need room in the budget.
        options.http.unbudgeted_body_bytes = 64 << 10;
        options.http.max_connections = 8;
        options.http.header_timeout = timeout;
        options.http.body_timeout = timeout;
        options.http.answer_timeout = timeout;
        ready = testing_support::make_ready_bridge(
            [](const testing_support::PageCall& call) { return testing_support::ok_reply(call.arguments); }, options, port);
        ASSERT_TRUE(ready.bridge->set_http_enabled(true).ok());
    }
    void TearDown() override {
        // A test that ends before start() has made the bridge leaves nothing to switch off.
        if (ready.bridge) ready.bridge->set_http_enabled(false);
    }

    // The length is a parameter of its own so that stalled_body can declare a full megabyte and
    // send one byte.
    std::string head(std::uint64_t length) const {
        return "POST /mcp HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\nContent-Length: " +
               std::to_string(length) + "\r\n\r\n";
    }
    testing_support::HttpAnswer post(const std::string& body) const {
        return http_exchange(port, head(body.size()) + body);
    }
    // A connection that declares a large body and sends one byte of it.
    std::unique_ptr<testing_support::Connection> stalled_body() const {
        // The caller has to keep the returned pointer for as long as the stall should last, since
        // destroying the connection closes it.
        auto connection = std::make_unique<testing_support::Connection>(port);
        connection->send(head(LARGE_BODY) + "{");
        return connection;
    }

    std::uint16_t port = 0;
    testing_support::ReadyBridge ready;
};

TEST_F(HttpEndpointLimits, StalledLargeBodiesDoNotHoldUpOtherRequests) {
    start(std::chrono::seconds(30));  // no time limit ends the stall during the test
    std::vector<std::unique_ptr<testing_support::Connection>> stalled;
    // Four declared bodies of 1 MiB take up the 4 MiB budget, although only four bytes have been
    // sent in all.
    for (int i = 0; i < 4; ++i) stalled.push_back(stalled_body());  // the whole budget
    std::this_thread::sleep_for(100ms);  // let the endpoint take their headers

    EXPECT_EQ(post(PING).body, PONG);  // an ordinary message is answered
    // A large body finds no room: it is refused at once instead of waiting.
    auto large = post(PING + std::string(200 << 10, ' '));
    // The body is 204840 bytes, well under the 1 MiB body limit, so the refusal is a 503 for lack
    // of room and not a 413.
    EXPECT_EQ(large.status, 503) << large.raw;
    EXPECT_EQ(large.body, "Oxa Paint's automation endpoint is busy; try again shortly.");
    EXPECT_EQ(large.headers["retry-after"], "1");
}

TEST_F(HttpEndpointLimits, SlowClientsAreClosedAfterTheTimeLimit) {
    start(300ms);
    const struct {
        const char* label;
        std::string sent;
    } cases[] = {
        {"unfinished header", "POST /mcp HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n"},
        {"stalled body", head(PING.size()) + PING.substr(0, 5)},
    };
    // The first case stops before the blank line, so the header never ends. The second declares 40
    // bytes and sends five. The two therefore run into different time limits but get the same
    // answer.
    for (const auto& c : cases) {
        testing_support::Connection connection(port);
        connection.send(c.sent);
        const auto answer = testing_support::parse_http_answer(connection.read_all());
        EXPECT_EQ(answer.status, 408) << c.label << "\n" << answer.raw;
        EXPECT_EQ(answer.body, "The request did not arrive in time.") << c.label;
    }
    // The budget the stalled bodies held is free again.
    std::vector<std::unique_ptr<testing_support::Connection>> stalled;
    // Another four large bodies fill the budget and run out of time. A 408 rather than a 503 shows
    // that each was admitted, and the 200 KiB request after them can only be answered if their
    // room has been given back.
    for (int i = 0; i < 4; ++i) stalled.push_back(stalled_body());
    for (auto& connection : stalled) EXPECT_EQ(testing_support::parse_http_answer(connection->read_all()).status, 408);
    EXPECT_EQ(post(PING + std::string(200 << 10, ' ')).body, PONG);
}

TEST_F(HttpEndpointLimits, ConnectionsBeyondTheCapAreRefusedAtOnce) {
    start(std::chrono::seconds(30));
    std::vector<std::unique_ptr<testing_support::Connection>> idle;
    // Exactly max_connections clients that send nothing. Idle connections count towards the cap,
    // so the next one is refused even though no request is being worked on.
    for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<testing_support::Connection>(port));
    std::this_thread::sleep_for(100ms);  // all of them taken by the endpoint

    const auto refused = post(PING);
    EXPECT_EQ(refused.status, 503) << refused.raw;
    EXPECT_EQ(refused.body, "Oxa Paint's automation endpoint is busy; try again shortly.");

    // One idle client goes: its place is free for the next request.
    idle.pop_back();
    testing_support::HttpAnswer answer;
    // The endpoint notices the closed connection in its own time, so the request is repeated until
    // a place is free. The pauses add up to about two seconds at most before the test gives up.
    for (int tries = 0; tries < 100 && answer.body != PONG; ++tries) {
        std::this_thread::sleep_for(20ms);
        answer = post(PING);
    }
    EXPECT_EQ(answer.body, PONG) << answer.raw;
}

TEST(HttpPort, ATakenPortFailsUntilItIsFree) {
    const auto port = testing_support::free_port();
    auto ready = testing_support::make_ready_bridge(
        [](const testing_support::PageCall&) { return testing_support::ok_reply(nullptr); }, {}, port);
    // The bridge already exists with this port number. Building it does not bind the port, so the
    // holder can still take it and make the first switch-on fail.
    testing_support::PortHolder holder(port);

    const auto failed = ready.bridge->set_http_enabled(true);
    const std::string expected = "Port " + std::to_string(port) + " is unavailable: Address already in use";
    EXPECT_EQ(failed.error(), expected);
    auto status = ready.bridge->http_status();
    EXPECT_FALSE(status.running);
    // The failure is returned to the caller and also kept in the status, with the same text, for
    // whoever asks later.
    EXPECT_EQ(status.error, expected);

    holder.release();
    ASSERT_TRUE(ready.bridge->set_http_enabled(true).ok());
    status = ready.bridge->http_status();
    EXPECT_TRUE(status.running);
    // A successful start clears the error kept from the failed one.
    EXPECT_FALSE(status.error);
    EXPECT_EQ(http_exchange(port, replace_port("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{P}\r\nContent-Length: " +
                                                   std::to_string(PING.size()) + "\r\n\r\n" + PING,
                                               port))
                  .body,
              PONG);
    ASSERT_TRUE(ready.bridge->set_http_enabled(false).ok());
}

TEST(HttpPort, SwitchingOffClearsTheError) {
    const auto port = testing_support::free_port();
    automation::Bridge bridge(port, false);
    testing_support::PortHolder holder(port);
    EXPECT_FALSE(bridge.set_http_enabled(true).ok());
    EXPECT_TRUE(bridge.http_status().error);
    // Switching off succeeds although no server ever started, and it removes the kept error even
    // while the port is still taken.
    EXPECT_TRUE(bridge.set_http_enabled(false).ok());
    EXPECT_FALSE(bridge.http_status().error);
}

}  // namespace
