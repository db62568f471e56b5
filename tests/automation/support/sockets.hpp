// Plain loopback sockets for talking raw HTTP to the endpoint.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace testing_support {

// A port that was free a moment ago.
std::uint16_t free_port();

// A listening socket holding a port; closed when destroyed.
class PortHolder {
public:
    explicit PortHolder(std::uint16_t port);
    ~PortHolder();
    void release();

private:
    int fd_ = -1;
};

class Connection {
public:
    // Connects to 127.0.0.1:port; connected() tells whether it worked.
    explicit Connection(std::uint16_t port);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const std::string& bytes);
    // Everything until the peer closes (or five seconds pass).
    std::string read_all();
    // Bytes until text appears (or five seconds pass).
    std::string read_until(const std::string& text);

private:
    int fd_ = -1;
    std::string buffer_;
};

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string raw;
};

HttpAnswer parse_http_answer(const std::string& raw);

// Sends the request on a new connection and reads the whole answer.
HttpAnswer http_exchange(std::uint16_t port, const std::string& request);

}  // namespace testing_support
