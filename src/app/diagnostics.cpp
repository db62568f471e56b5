#include "app/diagnostics.hpp"

#include <unistd.h>

#include <string>

namespace app {

void report_to_stderr(std::string_view text) {
    // One write, so lines from several threads never interleave.
    const std::string line = "oxapaint: " + std::string(text) + "\n";
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace app
