#include "common/atomic_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <random>
#include <sstream>

#include "common/os_error.hpp"
#include "common/quoted_path.hpp"

namespace common {
namespace {

constexpr std::string_view NAME_CHARACTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t MAX_WRITE = INT_MAX;  // the most one write call is given

std::mt19937_64& name_generator() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return generator;
}

std::string parent_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// 0666 less the umask, read without changing it (umask() would race with
// other threads creating files).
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

// The error number of a failed write, 0 when every byte went out, or -1
// when the system accepted no bytes.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), std::min(bytes.size(), MAX_WRITE));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return -1;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return 0;
}

int fsync_retrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Gives the unnamed file fd the name in the folder dir: through its /proc
// entry, or, where /proc is missing, through the descriptor itself (which
// needs a capability). Fails with EEXIST when the name is taken.
int link_unnamed(int fd, int dir, const std::string& name) {
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, descriptor.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return -1;
    return ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH);
}

}  // namespace

std::string random_temp_name(int attempt) {
    auto& generator = name_generator();
    if (attempt == 3) {
        std::uint64_t seed = 0;
        if (::getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) generator.seed(seed);
    }
    std::uniform_int_distribution<std::size_t> pick(0, NAME_CHARACTERS.size() - 1);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) name += NAME_CHARACTERS[pick(generator)];
    return name;
}

std::optional<std::string> follow_final_links(std::string& path) {
    constexpr int MAX_LINKS = 40;  // the kernel's own limit
    for (int links = 0; links <= MAX_LINKS; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return std::nullopt;
            return os_error_text(errno);
        }
        if (!S_ISLNK(info.st_mode)) return std::nullopt;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return os_error_text(errno);
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : parent_of(path) + "/" + target;
    }
    return os_error_text(ELOOP);
}

std::optional<std::string> write_file_atomically(const std::string& target, std::span<const std::uint8_t> bytes,
                                                 const TempNameSource& names) {
    const std::string folder = parent_of(target);
    const std::string name = target.substr(target.find_last_of('/') + 1);
    int attempt = 0;
    std::string temporary_name;  // drawn when first needed
    const auto draw_name = [&] { temporary_name = names(attempt++); };
    const auto at_temporary = [&] {
        if (temporary_name.empty()) draw_name();
        return " at path " + quoted_path((folder == "/" ? "/" : folder + "/") + temporary_name);
    };

    // Every later step is relative to the folder as it was opened here, and
    // none of them opens the target's own name: a link there is replaced,
    // never followed.
    const int dir = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        const int error = errno;
        return os_error_text(error) + at_temporary();
    }
    struct stat existing {};
    const bool exists = ::fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    // The rename would refuse it too, but only after the whole write.
    if (exists && S_ISDIR(existing.st_mode)) {
        ::close(dir);
        return "failed to persist temporary file: " + os_error_text(EISDIR);
    }
    const bool replaces_file = exists && S_ISREG(existing.st_mode);

    int fd = ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    const bool unnamed = fd >= 0;
    // Where the file system refuses unnamed files: a named one, whose
    // errors are also the ones to report when the folder refuses both.
    while (fd < 0 && attempt < TEMP_NAME_ATTEMPTS) {
        draw_name();
        fd = ::openat(dir, temporary_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            const int error = errno;
            ::close(dir);
            return os_error_text(error) + at_temporary();
        }
    }
    if (fd < 0) {
        ::close(dir);
        return "too many temporary files exist at path " + quoted_path(folder);
    }

    bool named = !unnamed;  // the temporary name is ours and must go on failure
    const auto fail = [&](std::string text) -> std::optional<std::string> {
        if (named) ::unlinkat(dir, temporary_name.c_str(), 0);
        ::close(fd);
        ::close(dir);
        return text;
    };
    if (const int error = write_all(fd, bytes); error != 0) {
        return fail((error < 0 ? std::string("failed to write whole buffer") : os_error_text(error)) + at_temporary());
    }
    const mode_t mode = replaces_file ? (existing.st_mode & 07777) : new_file_mode();
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;  // before a name is drawn for the text
        return fail(os_error_text(error) + at_temporary());
    }
    if (replaces_file && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // Allowed for root and for a group the writer belongs to; otherwise
        // the file keeps at least its permission bits.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Neither is permitted: the file keeps the writer's owner.
        }
    }
    if (const int error = fsync_retrying(fd); error != 0) return fail(os_error_text(error));
    if (unnamed) {
        // Only complete, flushed bytes ever get a name.
        while (!named) {
            if (attempt >= TEMP_NAME_ATTEMPTS) return fail("too many temporary files exist at path " + quoted_path(folder));
            draw_name();
            if (link_unnamed(fd, dir, temporary_name) == 0) {
                named = true;
            } else if (errno != EEXIST) {
                return fail("failed to persist temporary file: " + os_error_text(errno));
            }
        }
    }
    if (::renameat(dir, temporary_name.c_str(), dir, name.c_str()) != 0) {
        return fail("failed to persist temporary file: " + os_error_text(errno));
    }
    ::close(fd);
    // Without this the rename itself may be lost on power failure and the
    // old file come back although the save was reported.
    const int folder_fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    if (folder_fd >= 0) {
        const int error = fsync_retrying(folder_fd);
        ::close(folder_fd);
        if (error == EIO) return os_error_text(error);
    }
    return std::nullopt;
}

}  // namespace common
