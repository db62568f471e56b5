/*
 * Talks raw HTTP over blocking IPv4 sockets on the loopback address. http_exchange connects, sends
 * the request, reads until the peer closes or time runs out, and splits the bytes into status,
 * headers and body. Bytes that a Connection has received but not yet handed out stay in its
 * buffer, so several read_until calls can follow one another. Failure to connect shows as a
 * default answer with status 0.
 */
#include "sockets.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testing_support {

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a port, which getsockname then reads back.
    auto address = loopback(0);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

PortHolder::PortHolder(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    auto address = loopback(port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0) {
        throw std::runtime_error("cannot hold the port");
    }
}

PortHolder::~PortHolder() { release(); }

void PortHolder::release() {
    if (fd_ >= 0) ::close(fd_);
    // Makes release repeatable, so the destructor may follow an explicit call.
    fd_ = -1;
}

Connection::Connection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    auto address = loopback(port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

Connection::~Connection() {
    if (fd_ >= 0) ::close(fd_);
}

void Connection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return in place of a fatal
        // signal; the rest of the bytes is then dropped.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string Connection::read_until(const std::string& text) {
    // One deadline covers all the reads, so a peer that trickles bytes cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (buffer_.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
        char chunk[65536];
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    const auto at = buffer_.find(text);
    // The text itself is taken too: from "ab\r\n\r\ncd", reading until the blank line takes six
    // bytes and leaves "cd". If it never came, everything received is taken.
    const std::size_t end = at == std::string::npos ? buffer_.size() : at + text.size();
    std::string taken = buffer_.substr(0, end);
    buffer_.erase(0, end);
    return taken;
}

std::string Connection::read_all() {
    // A text that never comes: read to the end.
    return read_until(std::string("\0\0never\0\0", 11));
}

HttpAnswer parse_http_answer(const std::string& raw) {
    HttpAnswer answer;
    answer.raw = raw;
    const auto head_end = raw.find("\r\n\r\n");
    // Twelve bytes reach the end of the status code: nine for "HTTP/1.1 " and three for the
    // digits.
    if (raw.size() < 12 || head_end == std::string::npos) return answer;
    answer.status = std::stoi(raw.substr(9, 3));
    std::size_t at = raw.find("\r\n") + 2;
    // head_end is the line break closing the last header, so that header is still read and the
    // step past it ends the loop. An answer without headers skips the loop.
    while (at < head_end) {
        const auto line_end = raw.find("\r\n", at);
        const auto line = raw.substr(at, line_end - at);
        const auto colon = line.find(':');
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // A repeated header keeps only its last value.
        answer.headers[name] = value;
        at = line_end + 2;
    }
    // The body is all that follows the blank line; it is neither cut to Content-Length nor freed
    // of chunk framing.
    answer.body = raw.substr(head_end + 4);
    return answer;
}

HttpAnswer http_exchange(std::uint16_t port, const std::string& request) {
    Connection connection(port);
    if (!connection.connected()) return {};
    connection.send(request);
    return parse_http_answer(connection.read_all());
}

}  // namespace testing_support
