// The loopback HTTP endpoint: POST /mcp on 127.0.0.1. One accept thread and
// one short-lived thread per connection; every connection carries one
// request and is closed after its answer, so nothing is served once the
// endpoint is stopped and an unread body is never taken for a next request.
// The connections open at once are capped and each phase of one (header,
// body, answer) has a time limit (HttpLimits), so slow or idle clients can
// neither starve the others nor the rest of the program.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <nlohmann/json.hpp>

#include "automation/byte_budget.hpp"
#include "automation/connection_deadlines.hpp"
#include "automation/http_limits.hpp"
#include "mcp/outcome.hpp"

namespace automation {

class HttpServer : public std::enable_shared_from_this<HttpServer> {
public:
    using MessageHandler = std::function<std::optional<nlohmann::json>(const nlohmann::json& message)>;

    // Binds 127.0.0.1:port (address reuse on, backlog 128) and starts the
    // accept thread. Failure: "Port {} is unavailable: {}".
    static mcp::Outcome<std::shared_ptr<HttpServer>> start(std::uint16_t port, HttpLimits limits,
                                                           MessageHandler handler);

    // Closes the listening socket and every connection still waiting for its
    // request, and returns once the accept thread has let go of the socket.
    // Requests already read are answered.
    void stop();

    HttpServer(std::uint16_t port, HttpLimits limits, MessageHandler handler);
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

private:
    void accept_loop();
    void serve(boost::asio::ip::tcp::socket socket);
    // Writes the answer within the answer time limit, then closes.
    template <typename Response>
    void send_answer(boost::asio::ip::tcp::socket& socket, Response& response);
    void answer_text(boost::asio::ip::tcp::socket& socket, unsigned version, int status, const std::string& text,
                     bool allow_post = false);

    // False once stopped: the connection is then closed unanswered.
    bool begin_waiting(int fd);
    bool end_waiting(int fd);

    const std::uint16_t port_;
    const HttpLimits limits_;
    const MessageHandler handler_;
    ByteBudget budget_;
    ConnectionDeadlines deadlines_;
    std::atomic<std::size_t> open_connections_{0};

    boost::asio::io_context io_;
    boost::asio::ip::tcp::acceptor acceptor_;

    std::mutex mutex_;
    std::condition_variable loop_ended_;
    bool stopped_ = false;
    bool loop_running_ = false;
    std::set<int> waiting_;  // connections not yet past their request header
};

}  // namespace automation
