// Starting a helper program that must not touch the program's own
// streams: standard input, output and error on /dev/null, no other
// inherited descriptors, default signal handling. Its exit is reported
// from a waiting thread, so the caller never blocks.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace commands {

struct ChildExit {
    int spawn_error = 0;  // errno when the program could not be started
    bool exited = false;  // ended by itself, with exit_status
    int exit_status = 0;
    int signal = 0;       // the signal that ended it otherwise
};

// argv[0] is looked up on PATH. on_exit runs once, on another thread, or at
// once when the program could not be started.
using ChildLauncher = std::function<void(std::vector<std::string> argv, std::function<void(ChildExit)> on_exit)>;

ChildLauncher system_child_launcher();

}  // namespace commands
