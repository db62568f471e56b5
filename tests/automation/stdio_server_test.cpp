// The standard-input server through pipes, as a client that started the
// program with --mcp sees it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/child_process.hpp"
#include "support/sockets.hpp"

using nlohmann::json;
using testing_support::ChildProcess;

namespace {

std::string ping(int id) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})"; }
// The tests compare this with the server's line as exact text, so the key order and the lack of
// spaces count: pong(2) is {"id":2,"jsonrpc":"2.0","result":{}}.
std::string pong(int id) { return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":{}})"; }

ChildProcess start_driver() { return ChildProcess({STDIO_DRIVER}); }

TEST(StdioServer, LinesAndBlankLines) {
    auto server = start_driver();
    server.write(ping(1) + "\r\n");
    // read_line removes only the line feed, so a carriage return echoed at the end of the reply
    // would fail this comparison.
    EXPECT_EQ(server.read_line(), pong(1));
    // Blank lines, also of Unicode spaces, get no reply: the next line read
    // is the ping's.
    server.write(" \t \n\n\xE3\x80\x80\xC2\xA0\n" + ping(2) + "\n");
    EXPECT_EQ(server.read_line(), pong(2));
    server.write(R"({"id":3,"method":"tools/call","params":{"name":"get_state"}})" "\n");
    const auto reply = json::parse(server.read_line().value());
    // The tool's result is JSON carried as a string inside the reply's JSON, hence the second
    // parse.
    EXPECT_EQ(json::parse(reply["result"]["content"][0]["text"].get<std::string>())["command"], "get_state");
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

TEST(StdioServer, ParseErrors) {
    auto server = start_driver();
    server.write(ping(1) + " " + ping(2) + "\n");
    const auto both = json::parse(server.read_line().value());
    // Two messages on one line count as one faulty line. The id is null because a line that does
    // not parse has no id to give back.
    EXPECT_EQ(both["error"]["code"], -32700);
    EXPECT_TRUE(both["id"].is_null());
    // One message over two lines is two faults.
    server.write("{\"id\":4,\n\"method\":\"ping\"}\n");
    // Neither {"id":4, nor "method":"ping"} is JSON by itself, so each line brings its own error.
    // The ping that follows shows that the session outlives them.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(json::parse(server.read_line().value())["error"]["code"], -32700);
    server.write(ping(5) + "\n");
    EXPECT_EQ(server.read_line(), pong(5));
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

TEST(StdioServer, ALastLineWithoutLineFeedIsAnswered) {
    auto server = start_driver();
    server.write(ping(9));
    server.close_input();
    EXPECT_EQ(server.read_line(), pong(9));
    EXPECT_EQ(server.wait(), 0);
}

TEST(StdioServer, InvalidUtf8EndsTheSession) {
    auto server = start_driver();
    server.write("\xFF\xFE\n" + ping(1) + "\n");
    EXPECT_EQ(server.read_rest(), "");  // the ping after it is never read
    // The input is still open here, so it is the invalid bytes and not the end of input that must
    // end the program.
    EXPECT_EQ(server.wait(), 0);
}

TEST(StdioServer, ASlowCallDoesNotHoldUpAPing) {
    auto server = start_driver();
    server.write(R"({"id":1,"method":"tools/call","params":{"name":"run_js","arguments":{"code":"sleep:400"}}})" "\n" +
                 ping(2) + "\n");
    // Replies come in order of completion: the ping sent second is answered while the call sent
    // first still sleeps.
    EXPECT_EQ(server.read_line(), pong(2));
    const auto slow = json::parse(server.read_line().value());
    EXPECT_EQ(slow["id"], 1);
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

TEST(StdioServer, EndOfInputEndsTheProgramWhileACallRuns) {
    auto server = start_driver();
    server.write(R"({"id":1,"method":"tools/call","params":{"name":"run_js","arguments":{"code":"sleep:20000"}}})" "\n");
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
    // Reading after the exit loses nothing, since a pipe keeps what was written to it. An answer
    // to the abandoned call would show up here.
    EXPECT_EQ(server.read_rest(), "");
}

TEST(StdioServer, AnHttpStartFailureIsReportedAndStdioGoesOn) {
    const auto port = testing_support::free_port();
    // The holder must listen before the child starts and until the test ends, or the child could
    // take the port.
    testing_support::PortHolder holder(port);
    ChildProcess server({STDIO_DRIVER, "--agent", std::to_string(port)});
    server.write(ping(1) + "\n");
    EXPECT_EQ(server.read_line(), pong(1));
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
    // error_output reads until the pipe ends, so it comes after the child's exit. The exact match
    // also rules out any further message.
    EXPECT_EQ(server.error_output(), "oxapaint: Port " + std::to_string(port) + " is unavailable: Address already in use\n");
}

TEST(StdioServer, AgentModeServesBothTransports) {
    const auto port = testing_support::free_port();
    ChildProcess server({STDIO_DRIVER, "--agent", std::to_string(port)});
    server.write(ping(1) + "\n");
    ASSERT_EQ(server.read_line(), pong(1));
    const std::string body = ping(2);
    const auto answer = testing_support::http_exchange(
        port, "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    // http_exchange gives an empty answer when it cannot connect, so a server that is not
    // listening fails here.
    EXPECT_EQ(answer.body, pong(2));
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

}  // namespace
