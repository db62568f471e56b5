/*
 * Moves the original standard output to a private descriptor, which the caller then owns, and
 * makes descriptor 1 another name for standard error.
 */
#include "app/protocol_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "common/os_error.hpp"

namespace app {

std::variant<int, std::string> keep_stdout_for_protocol() {
    // Whatever is buffered belongs to the old standard output.
    std::cout.flush();
    std::fflush(stdout);
    // The lower bound keeps the duplicate clear of descriptors 0 to 2.
    const int protocol = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (protocol < 0) return common::os_error_text(errno);
    if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(protocol);
        return common::os_error_text(error);
    }
    return protocol;
}

}  // namespace app
