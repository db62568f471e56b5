/*
 * Lets one process per folder own a locked file and a listening socket, while later launches send
 * it their working folder and arguments. claim encodes the launch, then either wins the lock and
 * returns a bound Service, or repeats hand_over until the message is acknowledged or the deadline
 * passes. On the other side accept_loop takes one connection at a time, receive checks the peer,
 * reads and decodes the message and acknowledges it, and the launch goes to deliver. The lock
 * decides who is running; the socket file proves nothing. Later launches are answered only after
 * start, and stop ends the service and gives up the lock.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <utility>

namespace shell::single_instance {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kMagic[4] = {'O', 'X', 'L', '1'};
constexpr unsigned char kAck = 0x06;
// The running instance gives one connection this long to deliver its message.
constexpr auto kReceiveBudget = std::chrono::milliseconds(2000);

std::string os_error(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// Lowest byte first whatever the machine's byte order: 258 is written as 2, 1, 0, 0.
void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool get_u32(std::string_view& in, std::uint32_t& value) {
    if (in.size() < 4) return false;
    value = 0;
    // The cast to unsigned char stops a byte above 127 from being sign-extended into the higher
    // bits.
    for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

int remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as wait for ever; 0 makes it look once
    // and return.
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Reads exactly size bytes before the deadline.
bool read_exact(int fd, char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, remaining_ms(deadline));
        // The deadline is a fixed point in time, so a retry after a signal waits only for what is
        // left of it.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool write_all(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
    while (size > 0) {
        pollfd waiting{fd, POLLOUT, 0};
        const int ready = ::poll(&waiting, 1, remaining_ms(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error; without it SIGPIPE would by
        // default end the program.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The identifier becomes part of one path component, so a slash is refused, and the ban on a
// leading dot also rules out "." and "..".
bool valid_identifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 64 || identifier.front() == '.') return false;
    for (char c : identifier) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Creates folder 0700 when missing and checks that only this user can use it.
std::optional<std::string> private_folder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return os_error("Cannot create " + folder, errno);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link under this name fails the folder check
    // below even when its target is a folder.
    if (::lstat(folder.c_str(), &info) != 0) return os_error("Cannot inspect " + folder, errno);
    if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
    if (info.st_uid != ::geteuid()) return folder + " belongs to another user";
    // Our own folder left open to group or others is tightened, not refused: 0755 has the bits 055
    // set and becomes 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
        return os_error("Cannot make " + folder + " private", errno);
    }
    return std::nullopt;
}

bool usable_runtime_dir(const char* dir) {
    if (dir == nullptr || dir[0] != '/') return false;
    struct stat info {};
    return ::stat(dir, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool fill_address(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path must leave room for the closing zero byte that memset put there: with the 108 bytes
    // of Linux, 107 is the longest.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

enum class HandOver { Sent, Retry, Failed };

// One attempt to give the running instance our launch.
HandOver hand_over(const Paths& paths, const std::string& message, Clock::time_point deadline, std::string& error) {
    sockaddr_un address{};
    fill_address(paths.socket, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = os_error("Cannot create a socket", errno);
        return HandOver::Failed;
    }
    // Retry stands unless something below decides otherwise, so a connection that breaks off
    // before the deadline leads to another attempt.
    HandOver result = HandOver::Retry;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        char ack = 0;
        if (write_all(fd, message.data(), message.size(), deadline) && read_exact(fd, &ack, 1, deadline) &&
            static_cast<unsigned char>(ack) == kAck) {
            result = HandOver::Sent;
        } else if (Clock::now() >= deadline) {
            error = "The running instance of Oxa Paint did not answer";
            result = HandOver::Failed;
        }
    } else if (errno != ENOENT && errno != ECONNREFUSED && errno != EAGAIN && errno != EINTR) {
        // ENOENT, ECONNREFUSED and EAGAIN do not get here: the holder may not be listening yet,
        // may be gone or may have a full queue, so the caller tries again.
        error = os_error("Cannot reach the running instance of Oxa Paint", errno);
        result = HandOver::Failed;
    }
    ::close(fd);
    return result;
}

}  // namespace

std::optional<std::string> encode(const Launch& launch) {
    const std::size_t count = launch.arguments.size() + 1;
    // For the folder "/a" and the argument "x" the sum is 12 + 6 + 5 = 23, so the prefix says 19
    // and the count is 2.
    std::size_t total = 4 + sizeof kMagic + 4;
    total += 4 + launch.working_folder.size();
    for (const auto& argument : launch.arguments) total += 4 + argument.size();
    if (total > kMaxMessageBytes) return std::nullopt;
    std::string message;
    message.reserve(total);
    put_u32(message, static_cast<std::uint32_t>(total - 4));
    message.append(kMagic, sizeof kMagic);
    put_u32(message, static_cast<std::uint32_t>(count));
    put_u32(message, static_cast<std::uint32_t>(launch.working_folder.size()));
    message += launch.working_folder;
    for (const auto& argument : launch.arguments) {
        put_u32(message, static_cast<std::uint32_t>(argument.size()));
        message += argument;
    }
    return message;
}

std::optional<Launch> decode_body(std::string_view body) {
    if (body.size() < sizeof kMagic || body.substr(0, sizeof kMagic) != std::string_view(kMagic, sizeof kMagic)) {
        return std::nullopt;
    }
    body.remove_prefix(sizeof kMagic);
    std::uint32_t count = 0;
    // Each string needs at least its four length bytes, so a count above a quarter of the rest is
    // refused before any string is read; 11 bytes left allow at most 2.
    if (!get_u32(body, count) || count == 0 || count > body.size() / 4) return std::nullopt;
    Launch launch;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!get_u32(body, length) || length > body.size()) return std::nullopt;
        std::string text(body.substr(0, length));
        body.remove_prefix(length);
        if (i == 0) {
            launch.working_folder = std::move(text);
        } else {
            launch.arguments.push_back(std::move(text));
        }
    }
    // Bytes after the last string make the whole message malformed.
    if (!body.empty()) return std::nullopt;
    return launch;
}

std::variant<Paths, std::string> resolve_paths(std::string_view identifier) {
    if (!valid_identifier(identifier)) return std::string("The application identifier cannot name a folder");
    const std::string name(identifier);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string folder = usable_runtime_dir(runtime)
                             ? std::string(runtime) + "/" + name
                             : "/tmp/" + name + "-" + std::to_string(::geteuid());
    if (auto error = private_folder(folder)) return *error;
    Paths paths{folder, folder + "/instance.sock", folder + "/instance.lock"};
    sockaddr_un address{};
    if (!fill_address(paths.socket, address)) return "The socket path " + paths.socket + " is too long";
    return paths;
}

std::optional<Launch> receive(int connection, uid_t expected_uid, std::chrono::milliseconds budget) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel records these credentials when the peer connects, so the message itself need not
    // say who sent it.
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.uid != expected_uid) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + budget;
    char prefix[4];
    if (!read_exact(connection, prefix, sizeof prefix, deadline)) return std::nullopt;
    std::string_view view(prefix, sizeof prefix);
    std::uint32_t length = 0;
    get_u32(view, length);
    // Checked before the body is allocated; the limit counts the four prefix bytes too, as encode
    // does.
    if (length > kMaxMessageBytes - 4) return std::nullopt;
    std::string body(length, '\0');
    if (!read_exact(connection, body.data(), body.size(), deadline)) return std::nullopt;
    auto launch = decode_body(body);
    if (!launch) return std::nullopt;
    const char ack = static_cast<char>(kAck);
    // The acknowledgement says the message was read and decoded, not that deliver has run. If it
    // cannot be sent the launch is dropped, because the sender has not counted it as handed over
    // and may try again.
    if (!write_all(connection, &ack, 1, deadline)) return std::nullopt;
    return launch;
}

Service::Claim Service::claim(std::string_view identifier, const Launch& launch, std::chrono::milliseconds budget) {
    auto paths = resolve_paths(identifier);
    if (auto* error = std::get_if<std::string>(&paths)) return *error;
    return claim(std::get<Paths>(paths), launch, budget);
}

Service::Claim Service::claim(const Paths& paths, const Launch& launch, std::chrono::milliseconds budget) {
    const auto message = encode(launch);
    if (!message) return std::string("The command line is too long to hand to the running instance");
    // O_CLOEXEC keeps programs started later from inheriting the descriptor, which could hold the
    // lock beyond this process's life.
    const int lock_fd = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return os_error("Cannot open " + paths.lock, errno);

    const auto deadline = Clock::now() + budget;
    for (;;) {
        // Tried anew on each round, so when the running instance dies during the wait this launch
        // can take its place.
        if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
            // This is the running instance now; whatever socket is there is stale.
            ::unlink(paths.socket.c_str());
            sockaddr_un address{};
            fill_address(paths.socket, address);
            const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            const int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (listen_fd < 0 || wake_fd < 0 ||
                ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
                ::listen(listen_fd, 16) != 0) {
                const int error = errno;
                if (listen_fd >= 0) ::close(listen_fd);
                if (wake_fd >= 0) ::close(wake_fd);
                ::close(lock_fd);
                return os_error("Cannot listen on " + paths.socket, error);
            }
            return std::unique_ptr<Service>(new Service(paths, lock_fd, listen_fd, wake_fd));
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int error = errno;
            ::close(lock_fd);
            return os_error("Cannot lock " + paths.lock, error);
        }
        std::string error;
        const HandOver result = hand_over(paths, *message, deadline, error);
        if (result == HandOver::Sent) {
            ::close(lock_fd);
            return Forwarded{};
        }
        if (result == HandOver::Failed || Clock::now() >= deadline) {
            ::close(lock_fd);
            return Unanswered{error.empty() ? std::string("The running instance of Oxa Paint did not answer") : error};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

Service::Service(Paths paths, int lock_fd, int listen_fd, int wake_fd)
    : paths_(std::move(paths)), lock_fd_(lock_fd), listen_fd_(listen_fd), wake_fd_(wake_fd) {}

Service::~Service() { stop(); }

void Service::start(std::function<void(Launch)> deliver) {
    // Does nothing while the thread exists or after stop, which sets listen_fd_ to -1.
    if (thread_.joinable() || listen_fd_ < 0) return;
    thread_ = std::thread([this, deliver = std::move(deliver)]() mutable { accept_loop(std::move(deliver)); });
}

// May be called twice, since each descriptor becomes -1 once closed. It must not be called from
// deliver: that runs on thread_, which cannot join itself.
void Service::stop() {
    if (wake_fd_ >= 0) {
        const std::uint64_t one = 1;
        // Nobody reads the eventfd, so it stays readable and the loop sees it even when it is busy
        // with a connection now.
        [[maybe_unused]] const auto written = ::write(wake_fd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    // The socket goes before the lock, so whoever takes the lock next finds
    // no socket of ours.
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(paths_.socket.c_str());
        listen_fd_ = -1;
    }
    if (wake_fd_ >= 0) {
        ::close(wake_fd_);
        wake_fd_ = -1;
    }
    // The lock file stays on disk: if it were removed, one launch could hold the lock on the old
    // file while another locks a new one.
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
}

void Service::accept_loop(std::function<void(Launch)> deliver) {
    const uid_t uid = ::geteuid();
    for (;;) {
        pollfd waiting[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        const int ready = ::poll(waiting, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::cerr << "oxapaint: the single-instance service stopped: " << std::strerror(errno) << '\n';
            return;
        }
        if (waiting[1].revents != 0) return;
        if ((waiting[0].revents & POLLIN) == 0) continue;
        const int connection = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) continue;
        // Connections are served one by one, so a silent peer holds up the others for
        // kReceiveBudget.
        auto launch = receive(connection, uid, kReceiveBudget);
        ::close(connection);
        if (!launch) continue;
        // An exception leaving a thread's function would end the program through std::terminate.
        try {
            deliver(std::move(*launch));
        } catch (const std::exception& error) {
            std::cerr << "oxapaint: a later launch could not be handled: " << error.what() << '\n';
        }
    }
}

}  // namespace shell::single_instance
