#include "common/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/os_error.hpp"

namespace common {

FileRead read_regular_file(const std::string& path, std::uint64_t max_bytes) {
    FileRead result;
    const auto fail = [&](int error_number) {
        result.bytes.clear();
        result.error = os_error_text(error_number);
        return std::move(result);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(errno);
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    if (!S_ISREG(info.st_mode)) {
        result.error = NOT_REGULAR_FILE_TEXT;
        return result;
    }
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
        result.too_large = true;
        return result;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(errno);

    // Sized by fstat, but the file may grow while it is read: read on to its
    // end, up to one byte past the limit. The end is found with a read into
    // a small buffer, so a file of the size fstat gave is never moved.
    std::vector<std::uint8_t>& bytes = result.bytes;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() > max_bytes) break;
            std::uint8_t more[4096];
            const ssize_t extra = ::read(fd, more, sizeof more);
            if (extra < 0) {
                if (errno == EINTR) continue;
                return fail(errno);
            }
            if (extra == 0) break;
            const std::size_t kept = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(extra), max_bytes + 1 - bytes.size()));
            bytes.insert(bytes.end(), more, more + kept);
            filled = bytes.size();
            continue;
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    if (filled > max_bytes) {
        bytes.clear();
        bytes.shrink_to_fit();
        result.too_large = true;
    }
    return result;
}

}  // namespace common
