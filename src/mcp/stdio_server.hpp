// MCP over standard input and output: one JSON-RPC message (or batch) per
// input line, one compact JSON reply per output line. Every line is handled
// on its own thread, so replies may come out in another order than the
// requests; clients match them by id.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "mcp/host.hpp"

namespace mcp {

// Writes whole lines to one descriptor, one at a time. Write errors are
// ignored: the reply is lost, the server goes on.
class LineWriter {
public:
    explicit LineWriter(int fd) : fd_(fd) {}

    void write_line(std::string text);

    // Holds the lock for good, so that no line can be cut off by the end of
    // the process.
    void close_for_exit();

private:
    std::mutex mutex_;
    int fd_;
    bool closed_ = false;
};

// Parses one line and writes the reply, if there is one.
void handle_stdio_line(Host& host, std::string_view line, LineWriter& out);

// Reads lines from in_fd until the end of input, a read error or a line that
// is not valid UTF-8; blank lines are skipped, every other line goes to a new
// detached thread. Returns when reading has ended.
void serve_stdio(const std::shared_ptr<Host>& host, int in_fd, const std::shared_ptr<LineWriter>& out);

// serve_stdio, then ends the process with exit code 0. Lines already read
// get up to a second to be answered; then the process ends at once, without
// static destructors, since detached threads may still be at work.
[[noreturn]] void run_stdio_server(const std::shared_ptr<Host>& host, int in_fd, int out_fd);

}  // namespace mcp
