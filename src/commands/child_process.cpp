/*
 * Starts a helper program with posix_spawnp and reports how it ended through a callback. The
 * launcher spawns on the calling thread, so a failure to start is reported there before it
 * returns; otherwise a detached thread blocks in waitpid, which also reaps the child, and then
 * calls on_exit.
 */
#include "commands/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace commands {
namespace {

// Starts argv; the process id, or the errno.
int spawn_detached_from_streams(const std::vector<std::string>& argv, pid_t& pid) {
    if (argv.empty()) return EINVAL;
    for (const std::string& argument : argv) {
        // A C string would silently end at the NUL.
        if (argument.find('\0') != std::string::npos) return EINVAL;
    }
    std::vector<char*> pointers;
    // The pointers borrow the strings' storage, so argv must stay unchanged until the spawn call
    // has returned.
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // File actions run in the order they were added: descriptor 1 must already be on /dev/null
    // when 2 is copied from it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The program ignores SIGPIPE; the helper gets the usual handling back.
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A signal mask is inherited across exec, so signals blocked in the calling thread would
    // otherwise stay blocked in the helper.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    const int error = posix_spawnp(&pid, pointers[0], &actions, &attributes, pointers.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

ChildExit wait_for(pid_t pid) {
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    ChildExit result;
    if (waited < 0) {
        // A failed wait is reported in spawn_error too, although the program had started.
        result.spawn_error = errno;
    } else if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

ChildLauncher system_child_launcher() {
    return [](std::vector<std::string> argv, std::function<void(ChildExit)> on_exit) {
        pid_t pid = 0;
        if (const int error = spawn_detached_from_streams(argv, pid); error != 0) {
            on_exit(ChildExit{error, false, 0, 0});
            return;
        }
        std::thread([pid, on_exit = std::move(on_exit)] { on_exit(wait_for(pid)); }).detach();
    };
}

}  // namespace commands
