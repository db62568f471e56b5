#include "mcp/stdio_server.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <thread>

#include "common/utf8.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/json_text.hpp"
#include "mcp/white_space.hpp"

namespace mcp {

namespace {

// Reads lines from a descriptor: bytes up to a line feed, or up to the end
// of input for a last line without one; the line feed and one carriage
// return before it are removed.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // False at the end of input or on a read error.
    bool next(std::string& line) {
        for (;;) {
            if (const auto newline = buffer_.find('\n', scanned_); newline != std::string::npos) {
                line.assign(buffer_, 0, newline);
                buffer_.erase(0, newline + 1);
                scanned_ = 0;
                if (line.ends_with('\r')) line.pop_back();
                return true;
            }
            scanned_ = buffer_.size();
            if (ended_) {
                if (buffer_.empty()) return false;
                line = std::move(buffer_);
                buffer_.clear();
                scanned_ = 0;
                if (line.ends_with('\r')) line.pop_back();
                return true;
            }
            fill();
        }
    }

private:
    void fill() {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            if (got > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(got));
                return;
            }
            if (got < 0 && errno == EINTR) continue;
            // End of input, a closed descriptor or a read error: all end the loop.
            ended_ = true;
            return;
        }
    }

    int fd_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    bool ended_ = false;
};

// Counts the line handlers still at work, so the end of input can give
// quick replies a moment to be written.
class InFlight {
public:
    void begin() {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    void end() {
        {
            const std::lock_guard lock(mutex_);
            --count_;
        }
        idle_.notify_all();
    }
    void wait_idle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, limit, [&] { return count_ == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable idle_;
    int count_ = 0;
};

InFlight& in_flight() {
    static InFlight* const lines = new InFlight;  // never destroyed: detached threads use it
    return *lines;
}

// How long the end of input waits for lines already read; a tool call that
// waits for the page longer than this is not answered.
constexpr std::chrono::milliseconds END_OF_INPUT_GRACE{1000};

}  // namespace

void LineWriter::write_line(std::string text) {
    text.push_back('\n');
    const std::lock_guard lock(mutex_);
    if (closed_) return;
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void LineWriter::close_for_exit() {
    mutex_.lock();  // never released: the process ends next
    closed_ = true;
}

void handle_stdio_line(Host& host, std::string_view line, LineWriter& out) {
    auto parsed = parse_message(line);
    std::optional<nlohmann::json> reply =
        parsed ? handle_message(host, parsed.value()) : parse_error_response(parsed.error());
    if (reply) out.write_line(compact(*reply));
}

void serve_stdio(const std::shared_ptr<Host>& host, int in_fd, const std::shared_ptr<LineWriter>& out) {
    LineReader reader(in_fd);
    std::string line;
    while (reader.next(line)) {
        // The JSON reader would call such a line a parse error; the protocol
        // ends the session instead.
        if (!common::is_valid_utf8(line)) break;
        if (is_all_white_space(line)) continue;
        in_flight().begin();
        std::thread([host, out, message = std::move(line)] {
            handle_stdio_line(*host, message, *out);
            in_flight().end();
        }).detach();
        line = std::string();
    }
}

void run_stdio_server(const std::shared_ptr<Host>& host, int in_fd, int out_fd) {
    const auto out = std::make_shared<LineWriter>(out_fd);
    serve_stdio(host, in_fd, out);
    in_flight().wait_idle(END_OF_INPUT_GRACE);
    out->close_for_exit();
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace mcp
