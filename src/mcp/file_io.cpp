#include "mcp/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "app/os_error.hpp"

namespace mcp {

namespace {

// Closes the descriptor when it goes out of scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    int release() noexcept { return std::exchange(fd_, -1); }

private:
    int fd_;
};

Failure last_error() { return Failure{app::os_error_text(errno)}; }

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links at the last component to the path that a plain
// open would write to. A dangling link gives the path it points at.
Outcome<std::string> write_target(std::string path) {
    constexpr int MAX_LINKS = 40;  // as the kernel's own limit
    for (int links = 0; links <= MAX_LINKS; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return path;
            return last_error();
        }
        if (!S_ISLNK(info.st_mode)) return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return last_error();
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : parent_of(path) + "/" + target;
    }
    return Failure{app::os_error_text(ELOOP)};
}

// The permission bits a plain create gives a new file: 0666 less the umask,
// read without changing it (umask() itself would race with other threads).
mode_t new_file_mode() {
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            std::istringstream(line.substr(6)) >> std::oct >> mask;
            break;
        }
    }
    return 0666 & ~mask;
}

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void sync_folder(const std::string& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());  // best effort: the rename is already done
}

}  // namespace

Outcome<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::uint64_t max_bytes) {
    // Non-blocking, so that opening a FIFO cannot wait for a writer.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) return last_error();
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return last_error();
    if (!S_ISREG(info.st_mode)) return Failure{"Not a regular file"};
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return Failure{"The image is too large."};
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return last_error();

    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // The file may grow while it is read: read on to its end, up to one byte
    // past the limit.
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > max_bytes) return Failure{"The image is too large."};
            bytes.resize(std::min<std::uint64_t>(max_bytes + 1, bytes.size() + 65536));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > max_bytes) return Failure{"The image is too large."};
    bytes.resize(filled);
    return bytes;
}

Outcome<Done> replace_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    auto target = write_target(path);
    if (!target) return Failure{target.error()};
    const std::string folder = parent_of(target.value());

    struct stat existing {};
    const bool exists = ::stat(target.value().c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return Failure{app::os_error_text(EISDIR)};

    std::string temporary = folder + "/." + name_of(target.value()) + ".XXXXXX.tmp";
    FileDescriptor fd(::mkostemps(temporary.data(), 4, O_CLOEXEC));  // created with mode 0600
    if (fd.get() < 0) return last_error();

    const auto fail = [&](int error_number) -> Outcome<Done> {
        if (fd.get() >= 0) ::close(fd.release());
        ::unlink(temporary.c_str());
        return Failure{app::os_error_text(error_number)};
    };
    if (!write_all(fd.get(), bytes.data(), bytes.size())) return fail(errno);
    if (::fsync(fd.get()) != 0) return fail(errno);
    const mode_t mode = exists ? (existing.st_mode & 07777) : new_file_mode();
    if (::fchmod(fd.get(), mode) != 0) return fail(errno);
    if (exists) {
        // Keep the owner and group where we may; a file of another owner
        // that we may replace keeps at least its permission bits.
        if (::fchown(fd.get(), existing.st_uid, existing.st_gid) != 0) {
            // Not permitted for another user's file; nothing else to do.
        }
    }
    if (::close(fd.release()) != 0) {
        const int error_number = errno;
        ::unlink(temporary.c_str());
        return Failure{app::os_error_text(error_number)};
    }
    if (::rename(temporary.c_str(), target.value().c_str()) != 0) return fail(errno);
    sync_folder(folder);
    return Done{};
}

}  // namespace mcp
