// The single-instance rule over a private Unix socket (no session bus).
//
// The first launch holds an exclusive lock on a file in a private folder
// named after the application identifier and listens on a socket beside it.
// A later launch finds the lock taken, connects, hands over its working
// folder and whole argument list as one length-limited message and waits for
// the acknowledgement. The kernel drops the lock when its holder dies, even
// by kill -9, so a socket left behind is recognised as stale and replaced.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace shell::single_instance {

struct Launch {
    std::string working_folder;          // "" when the later launch could not tell
    std::vector<std::string> arguments;  // program path first, bytes as given
    bool operator==(const Launch&) const = default;
};

// Upper bound of one hand-over, framing included; far above any command line
// the kernel accepts.
inline constexpr std::size_t kMaxMessageBytes = 8u << 20;

// Wire form, little-endian: u32 body length, then the body: "OXL1", u32 count
// of strings, then each string as u32 length and its bytes; the first string
// is the working folder. Nothing when the message would exceed the limit.
std::optional<std::string> encode(const Launch& launch);
// The body (after the length prefix); nothing for anything malformed.
std::optional<Launch> decode_body(std::string_view body);

struct Paths {
    std::string folder;  // private, 0700, owned by the user
    std::string socket;
    std::string lock;
};

// $XDG_RUNTIME_DIR/<identifier>, or /tmp/<identifier>-<uid> when the runtime
// folder is unusable; the folder is created 0700 and refused when it is a
// symbolic link, belongs to someone else or is open to others. An error text
// when no safe folder can be had.
std::variant<Paths, std::string> resolve_paths(std::string_view identifier);

// The primary's side of one accepted connection: the peer must run as
// expected_uid, and the whole message must arrive within the budget. On
// success the peer is acknowledged.
std::optional<Launch> receive(int connection, uid_t expected_uid, std::chrono::milliseconds budget);

class Service {
public:
    struct Forwarded {};
    // A running instance holds the lock but did not take the launch.
    struct Unanswered {
        std::string message;
    };
    using Claim = std::variant<std::unique_ptr<Service>, Forwarded, Unanswered, std::string>;

    // Becomes the running instance (a Service that is bound but not yet
    // accepting), hands launch over to the running instance (Forwarded),
    // finds a running instance that does not answer (Unanswered), or cannot
    // use the single-instance folder at all (a text for the user).
    // budget: how long a later launch waits for the running instance, which
    // may still be building its window.
    static Claim claim(std::string_view identifier, const Launch& launch,
                       std::chrono::milliseconds budget = std::chrono::seconds(15));
    static Claim claim(const Paths& paths, const Launch& launch,
                       std::chrono::milliseconds budget = std::chrono::seconds(15));

    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    ~Service();

    // Starts accepting later launches on a thread of its own; deliver is
    // called on that thread for each one and should hand it on quickly.
    void start(std::function<void(Launch)> deliver);

    // Stops accepting, removes the socket and releases the lock.
    void stop();

    const Paths& paths() const { return paths_; }

private:
    Service(Paths paths, int lock_fd, int listen_fd, int wake_fd);
    void accept_loop(std::function<void(Launch)> deliver);

    Paths paths_;
    int lock_fd_ = -1;
    int listen_fd_ = -1;
    int wake_fd_ = -1;  // eventfd that ends the accept loop
    std::thread thread_;
};

}  // namespace shell::single_instance
