/*
 * Serves JSON-RPC messages over HTTP on the loopback address, with one accept thread and one
 * detached thread per connection, all using blocking calls. Each connection carries a single
 * request: the header is read and checked, room for the body is reserved, the body is read and
 * parsed, and the handler's reply is written before the socket closes. ConnectionDeadlines ends
 * reads and answers that take too long. Threads hold the server by shared_ptr, so it outlives stop
 * until the last connection is done.
 */
#include "automation/http_server.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <limits>
#include <sstream>
#include <thread>

#include "automation/http_checks.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/json_text.hpp"

namespace automation {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr int LISTEN_BACKLOG = 128;

// After the answer, read what the client still sends for a moment before
// closing: closing with unread bytes would reset the connection and could
// destroy the answer before the client has read it.
void linger_close(tcp::socket& socket) {
    beast::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    const int fd = socket.native_handle();
    // One deadline for the whole loop, so a client that keeps sending small pieces cannot stretch
    // the second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    char scratch[16384];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
        if (::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) break;
    }
    socket.close(ignored);
}

constexpr const char* BUSY_TEXT = "Oxa Paint's automation endpoint is busy; try again shortly.";
constexpr const char* TIMED_OUT_TEXT = "The request did not arrive in time.";

// Marks the connection as closing, as only one request is served on each. An empty content_type
// leaves the header out, as the bodiless 202 needs; prepare_payload sets the length from the body,
// so it comes last.
http::response<http::string_body> plain_response(unsigned version, http::status status, const std::string& content_type,
                                                 std::string body) {
    http::response<http::string_body> response{status, version};
    if (!content_type.empty()) response.set(http::field::content_type, content_type);
    response.body() = std::move(body);
    response.keep_alive(false);
    response.prepare_payload();
    return response;
}

http::response<http::string_body> busy_response(unsigned version) {
    auto response = plain_response(version, http::status::service_unavailable, PLAIN_TEXT, BUSY_TEXT);
    response.set(http::field::retry_after, "1");
    return response;
}

// Beyond the connection cap, from the accept thread, which must not block:
// what the client has sent already (its first 64 KiB) is read so that
// closing does not reset the connection, the busy answer goes out if the
// socket takes it at once, and the connection is closed.
void refuse_busy(tcp::socket& socket) {
    // Rendered once, on first use, so that refusing a connection costs the accept thread little
    // more than a send. 11 means HTTP/1.1.
    static const std::string answer = [] {
        std::ostringstream text;
        text << busy_response(11);
        return text.str();
    }();
    const int fd = socket.native_handle();
    char scratch[16384];
    for (int chunk = 0; chunk < 4 && ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0; ++chunk) {
    }
    (void)!::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    beast::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
}

// The view points into head's own storage and is valid only while head is alive and unchanged.
std::optional<std::string_view> first_header(const http::request_header<>& head, http::field field) {
    const auto found = head.find(field);
    if (found == head.end()) return std::nullopt;
    return std::string_view(found->value().data(), found->value().size());
}

}  // namespace

template <typename Response>
void HttpServer::send_answer(tcp::socket& socket, Response& response) {
    const int fd = socket.native_handle();
    // SHUT_RDWR, because the blocked call here is a write, which SHUT_RD would not wake.
    deadlines_.watch(fd, ConnectionDeadlines::Clock::now() + limits_.answer_timeout, SHUT_RDWR);
    beast::error_code ignored;
    http::write(socket, response, ignored);
    // Must come before the socket is closed: the system can give the same descriptor number to a
    // new connection, which the old deadline would then shut down.
    deadlines_.forget(fd);
    linger_close(socket);
}

void HttpServer::answer_text(tcp::socket& socket, unsigned version, int status, const std::string& text,
                             bool allow_post) {
    auto response = plain_response(version, static_cast<http::status>(status), PLAIN_TEXT, text);
    if (allow_post) response.set(http::field::allow, "POST");
    send_answer(socket, response);
}

HttpServer::HttpServer(std::uint16_t port, HttpLimits limits, MessageHandler handler)
    : port_(port), limits_(limits), handler_(std::move(handler)), budget_(limits.body_budget_bytes), acceptor_(io_) {}

// Binds before returning, so a port already in use is reported to the caller and not lost in a
// thread. Each step runs only if those before it succeeded, leaving error with the first failure.
mcp::Outcome<std::shared_ptr<HttpServer>> HttpServer::start(std::uint16_t port, HttpLimits limits,
                                                            MessageHandler handler) {
    auto server = std::make_shared<HttpServer>(port, limits, std::move(handler));
    beast::error_code error;
    const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
    auto& acceptor = server->acceptor_;
    acceptor.open(endpoint.protocol(), error);
    // Lets the port be bound again soon after a stop, while old connections linger in TIME_WAIT.
    if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(LISTEN_BACKLOG, error);
    if (error) {
        return mcp::Failure{"Port " + std::to_string(port) + " is unavailable: " + error.message()};
    }
    // Set before the thread exists, so a stop that follows at once waits for the loop and does not
    // find it already ended.
    server->loop_running_ = true;
    std::thread([server] { server->accept_loop(); }).detach();
    return server;
}

// Returns when the accept loop has ended. Connections still waiting for a header are cut off,
// while those past it run on to their answer. A repeated call skips the shutdowns but still waits.
void HttpServer::stop() {
    std::unique_lock lock(mutex_);
    if (!stopped_) {
        stopped_ = true;
        // Closing the acceptor from here would not wake a blocked accept on
        // Linux; shutting the socket down does.
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        // These descriptors are still open: serve closes a socket only after end_waiting has
        // removed it under this mutex.
        for (const int fd : waiting_) ::shutdown(fd, SHUT_RDWR);
    }
    loop_ended_.wait(lock, [&] { return !loop_running_; });
}

void HttpServer::accept_loop() {
    for (;;) {
        tcp::socket socket(io_);
        beast::error_code error;
        acceptor_.accept(socket, error);
        if (error) {
            const std::lock_guard lock(mutex_);
            if (stopped_) break;
            const int code = error.value();
            if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM) {
                // Out of descriptors or memory for now: try again shortly.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            break;
        }
        // Only this thread raises the count, and the others only lower it, so the cap cannot be
        // passed between the check and the increment.
        if (open_connections_.load() >= limits_.max_connections) {
            refuse_busy(socket);
            continue;
        }
        ++open_connections_;
        std::thread([self = shared_from_this(), connection = std::move(socket)]() mutable {
            self->serve(std::move(connection));
            --self->open_connections_;
        }).detach();
    }
    beast::error_code ignored;
    // Closed before loop_running_ is cleared, so the listening socket is gone when stop returns
    // and a new server can bind the port.
    acceptor_.close(ignored);
    {
        const std::lock_guard lock(mutex_);
        loop_running_ = false;
    }
    loop_ended_.notify_all();
}

// Registering and testing stopped_ under one lock leaves no gap: either stop finds fd in the set
// and shuts it down, or this returns false.
bool HttpServer::begin_waiting(int fd) {
    const std::lock_guard lock(mutex_);
    if (stopped_) return false;
    waiting_.insert(fd);
    return true;
}

bool HttpServer::end_waiting(int fd) {
    const std::lock_guard lock(mutex_);
    waiting_.erase(fd);
    return !stopped_;
}

void HttpServer::serve(tcp::socket socket) {
    beast::error_code error;
    const int fd = socket.native_handle();
    if (!begin_waiting(fd)) {
        socket.close(error);
        return;
    }
    beast::flat_buffer buffer;
    http::request_parser<http::string_body> parser;
    // No body limit while the header is read: a large Content-Length must
    // not answer before the host and origin checks have had their say.
    // (boost::none would compare below every length in Boost 1.74.)
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // SHUT_RD ends only the reading side, so the 408 can still be sent.
    deadlines_.watch(fd, ConnectionDeadlines::Clock::now() + limits_.header_timeout, SHUT_RD);
    http::read_header(socket, buffer, parser, error);
    const bool header_late = deadlines_.forget(fd);
    // Tested before the read's result, because stop has shut the socket both ways and no answer
    // could go out.
    if (!end_waiting(fd)) {
        socket.close(error);
        return;
    }
    // Tested before error, since the shutdown at the deadline makes the read fail as well and
    // would pass for a bad request.
    if (header_late) {
        answer_text(socket, 11, 408, TIMED_OUT_TEXT);
        return;
    }
    if (error) {
        // end_of_stream means the client closed without starting a request, so there is nobody to
        // answer.
        if (error != http::error::end_of_stream) answer_text(socket, 11, 400, "Bad request");
        socket.close(error);
        return;
    }

    const auto& head = parser.get();
    const unsigned version = head.version();
    // The views point into the parser's header, which lives until serve returns.
    const HttpHead checked{
        std::string_view(head.method_string().data(), head.method_string().size()),
        std::string_view(head.target().data(), head.target().size()),
        first_header(head, http::field::host),
        first_header(head, http::field::origin),
    };
    if (auto refusal = check_http_head(checked, port_)) {
        answer_text(socket, version, refusal->status, refusal->body, refusal->allow_post);
        return;
    }

    const auto length = parser.content_length();
    // A length equal to the limit passes. No length is known for a chunked body, which is held to
    // the limit while it is read.
    if (length && *length > limits_.max_body_bytes) {
        answer_text(socket, version, 413, "Request too large");
        return;
    }
    // A chunked body's size is known only once read: it may take the most.
    const std::uint64_t reserved = length ? *length : parser.chunked() ? limits_.max_body_bytes + 1 : 0;
    // Declared at this level so the bytes stay reserved until serve returns, through handling and
    // answering as well as reading.
    std::optional<ByteBudget::Lease> lease;
    if (reserved > limits_.unbudgeted_body_bytes) {
        // By default a chunked body reserves 268435457 bytes. Three of them fit in the 1073741824
        // allowance and a fourth is told to retry, while four bodies declared at exactly 268435456
        // fill it.
        lease = budget_.try_acquire(reserved);
        if (!lease) {
            auto busy = busy_response(version);
            send_answer(socket, busy);
            return;
        }
    }

    const auto expect = first_header(head, http::field::expect);
    // Sent only after the checks and the reservation, so a client that waits for it does not
    // upload a body that would be refused.
    if (expect && beast::iequals(beast::string_view(expect->data(), expect->size()), "100-continue")) {
        http::response<http::empty_body> go_on{http::status::continue_, version};
        http::write(socket, go_on, error);
        if (error) {
            socket.close(error);
            return;
        }
    }
    // Replaces the unlimited setting used for the header, before any more of the body is read.
    parser.body_limit(limits_.max_body_bytes);
    deadlines_.watch(fd, ConnectionDeadlines::Clock::now() + limits_.body_timeout, SHUT_RD);
    // Uses the same buffer as the header read, which may already hold the start of the body.
    http::read(socket, buffer, parser, error);
    const bool body_late = deadlines_.forget(fd);
    if (body_late) {
        answer_text(socket, version, 408, TIMED_OUT_TEXT);
        return;
    }
    if (error) {
        answer_text(socket, version, 413, "Request too large");
        return;
    }

    // Text that does not parse still gets a 200, with the JSON-RPC error in the body. A message
    // for which the handler returns nothing gets an empty 202.
    auto message = mcp::parse_message(parser.get().body());
    const std::optional<nlohmann::json> reply =
        message ? handler_(message.value()) : mcp::parse_error_response(message.error());
    auto response = reply ? plain_response(version, http::status::ok, "application/json", mcp::compact(*reply))
                          : plain_response(version, http::status::accepted, "", "");
    send_answer(socket, response);
}

}  // namespace automation
