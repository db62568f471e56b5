// The single-instance rule with real processes: a later launch hands its
// working folder and arguments over byte for byte and ends with 0; a socket
// left by a killed instance is recovered; a peer that stalls or lies cannot
// block later launches.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/single_instance.hpp"

namespace fs = std::filesystem;
using namespace shell::single_instance;

namespace {

// A started driver and this side's ends of its pipes. A value of -1 means there is nothing to
// clean up: spawn returns it when a pipe fails, and tests set it once they have reaped the process
// or closed the descriptor themselves.
struct Child {
    pid_t pid = -1;
    int in = -1;   // the child's stdin, ours to write or close
    int out = -1;  // the child's stdout
};

// Starts the driver with the given arguments (after the identifier) in a
// working folder, with XDG_RUNTIME_DIR pointing at runtime.
Child spawn(const fs::path& runtime, const std::string& identifier, const std::vector<std::string>& arguments,
            const fs::path& folder, int budget_ms = 8000) {
    int to_child[2];
    int from_child[2];
    // O_CLOEXEC keeps these descriptors out of every driver started later. Otherwise a later child
    // would hold a copy of an earlier one's stdin, and closing it here would not bring end of
    // file. The copies dup2 makes below do not carry the flag, so stdin and stdout survive execv.
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to_child[0], STDIN_FILENO);
        dup2(from_child[1], STDOUT_FILENO);
        // Set after the fork, so the test process keeps its own environment.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("DRIVER_BUDGET_MS", std::to_string(budget_ms).c_str(), 1);
        // Exit codes 90 and 91 tell a failed chdir from a failed execv. _exit leaves without
        // running the test program's exit handlers in the forked copy.
        if (chdir(folder.c_str()) != 0) _exit(90);
        std::vector<char*> argv;
        std::string program = SINGLE_INSTANCE_DRIVER;
        argv.push_back(program.data());
        std::string id = identifier;
        argv.push_back(id.data());
        // execv wants pointers to writable characters, so they point into local copies. The copies
        // must not be changed or go out of scope before the call.
        std::vector<std::string> copies = arguments;
        for (auto& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(91);
    }
    // The child's ends are closed here; while this process held the write end, read_line would
    // never see end of file after the child died.
    close(to_child[0]);
    close(from_child[1]);
    return {pid, to_child[1], from_child[0]};
}

// One line of the child's output, waiting at most the limit.
std::string read_line(int fd, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        pollfd waiting{fd, POLLIN, 0};
        // Waiting in slices of 50 ms lets the loop look at the overall limit again.
        if (poll(&waiting, 1, 50) <= 0) continue;
        char c;
        // One byte at a time, so that later lines stay in the pipe for the next call. End of file
        // leaves the loop early and gets the same "<timeout>" mark as a real timeout, so an
        // unfinished line cannot pass for a whole one.
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line + "<timeout>";
}

// Reaps the child and gives its exit code, or 128 plus the signal number: a child ended by SIGKILL
// (9) gives 137. The pid must not be used afterwards.
int wait_exit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Has to give the same text as the driver's own hex, since the tests compare the two. "x" becomes
// "x78" and an empty string "x", so line breaks and invalid UTF-8 still fit on one line with
// spaces as separators.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "x";
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Gives each test a runtime folder of its own, and with it its own instance, and ends whatever
// drivers are still running afterwards.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        // Short: a socket path has room for 107 bytes only.
        static int counter = 0;
        // The counter separates the tests within one process, which all use the same identifier.
        root = fs::temp_directory_path() / ("oxsi-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        runtime = root / "run";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        identifier = "io.oxapaint.T" + std::to_string(getpid());
    }
    void TearDown() override {
        // The drivers are killed and reaped before their folder is removed. Closing a descriptor
        // of -1 merely fails.
        for (auto& child : children) {
            if (child.pid > 0) {
                kill(child.pid, SIGKILL);
                waitpid(child.pid, nullptr, 0);
            }
            close(child.in);
            close(child.out);
        }
        fs::remove_all(root);
    }
    Child start(const std::vector<std::string>& arguments, const fs::path& folder) {
        // The caller gets a copy. A test that reaps the process or closes stdin must mark the
        // entry in children, not its own copy, or TearDown would act on a number that may have
        // been reused.
        children.push_back(spawn(runtime, identifier, arguments, folder));
        return children.back();
    }
    // A later launch: its output and exit code.
    std::pair<std::string, int> launch(const std::vector<std::string>& arguments, const fs::path& folder,
                                       int budget_ms = 8000) {
        // Suits only launches that end by themselves. A driver that becomes the running instance
        // waits for its stdin to close, and that happens here only after wait_exit.
        Child child = spawn(runtime, identifier, arguments, folder, budget_ms);
        const std::string line = read_line(child.out);
        const int code = wait_exit(child.pid);
        close(child.in);
        close(child.out);
        return {line, code};
    }

    fs::path root;
    fs::path runtime;
    std::string identifier;
    std::vector<Child> children;
};

TEST_F(SingleInstance, ALaterLaunchHandsOverFolderAndArgumentsByteForByte) {
    const fs::path odd_folder = root / "folder with spaces ü";
    fs::create_directories(odd_folder);
    Child primary = start({}, root);
    ASSERT_EQ(read_line(primary.out), "primary");

    // Values that a transport splitting at spaces or lines, dropping empty strings or expecting
    // UTF-8 would damage.
    const std::vector<std::string> arguments = {"", "two words", "Grüße – 日本", "--agent", "line\nbreak", "\xff\xfe"};
    const auto [line, code] = launch(arguments, odd_folder);
    EXPECT_EQ(line, "forwarded");
    EXPECT_EQ(code, 0);

    // The driver hands over its whole argv, so the program path and the identifier come before the
    // arguments.
    std::string expected = hex(odd_folder.string()) + " " + hex(SINGLE_INSTANCE_DRIVER) + " " + hex(identifier);
    for (const auto& argument : arguments) expected += " " + hex(argument);
    EXPECT_EQ(read_line(primary.out), expected);

    // A second later launch is handed over as well.
    EXPECT_EQ(launch({"again"}, root).first, "forwarded");
    EXPECT_EQ(read_line(primary.out),
              hex(root.string()) + " " + hex(SINGLE_INSTANCE_DRIVER) + " " + hex(identifier) + " " + hex("again"));

    // The private folder is the user's alone.
    struct stat info {};
    ASSERT_EQ(stat((runtime / identifier).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SingleInstance, ASocketLeftByAKilledInstanceIsRecovered) {
    Child first = start({}, root);
    ASSERT_EQ(read_line(first.out), "primary");
    kill(first.pid, SIGKILL);
    wait_exit(first.pid);
    // Already reaped above, so TearDown must not signal this pid.
    children.front().pid = -1;
    ASSERT_TRUE(fs::exists(runtime / identifier / "instance.sock")) << "kill -9 leaves the socket behind";

    Child second = start({}, root);
    EXPECT_EQ(read_line(second.out), "primary");
    EXPECT_EQ(launch({"x"}, root).first, "forwarded");
    EXPECT_EQ(read_line(second.out), hex(root.string()) + " " + hex(SINGLE_INSTANCE_DRIVER) + " " + hex(identifier) + " " + hex("x"));
}

TEST_F(SingleInstance, AStalledOrLyingPeerDoesNotBlockLaterLaunches) {
    Child primary = start({}, root);
    ASSERT_EQ(read_line(primary.out), "primary");
    const std::string socket_path = (runtime / identifier / "instance.sock").string();
    // Talks to the socket directly, without the library's client side, so that the peer can break
    // the protocol. The zeroed address and the size less one keep the path terminated.
    auto connect_raw = [&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    };
    const int silent = connect_raw();  // connects and says nothing
    const int liar = connect_raw();    // announces more than the limit
    // Read as a little-endian length this is 0x7fffffff, or 2147483647 bytes, of which none
    // follow.
    const unsigned char huge[4] = {0xff, 0xff, 0xff, 0x7f};
    ASSERT_EQ(write(liar, huge, sizeof huge), 4);

    const auto started = std::chrono::steady_clock::now();
    // Both bad peers are still connected during this launch; closing them earlier would leave
    // nothing to block on.
    EXPECT_EQ(launch({"after"}, root).first, "forwarded");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(read_line(primary.out),
              hex(root.string()) + " " + hex(SINGLE_INSTANCE_DRIVER) + " " + hex(identifier) + " " + hex("after"));
    // Neither bad peer got an acknowledgement.
    char byte = 0;
    // recv gives 0 when the other side has closed and -1 when nothing is waiting. An
    // acknowledgement byte would give 1.
    EXPECT_LE(recv(liar, &byte, 1, MSG_DONTWAIT), 0);
    EXPECT_LE(recv(silent, &byte, 1, MSG_DONTWAIT), 0);
    close(silent);
    close(liar);
}

TEST_F(SingleInstance, ALaterLaunchGivesUpOnARunningInstanceThatDoesNotAnswer) {
    // The driver looks for --stall in arguments[2], right after the program and the identifier, so
    // it must come first here.
    Child stuck = start({"--stall"}, root);
    ASSERT_EQ(read_line(stuck.out), "primary");
    // The short budget of 1500 ms keeps the test quick. The exit code 3 is the driver's own for an
    // unanswered claim, while 1 stands for an error.
    const auto [line, code] = launch({"x"}, root, 1500);
    EXPECT_EQ(line, "unanswered: The running instance of Oxa Paint did not answer");
    EXPECT_EQ(code, 3);
}

TEST_F(SingleInstance, TheRunningInstanceRemovesItsSocketWhenItStops) {
    Child primary = start({}, root);
    ASSERT_EQ(read_line(primary.out), "primary");
    // End of file on stdin ends the driver's read loop; it then calls stop() and returns 0.
    close(primary.in);
    children.front().in = -1;
    EXPECT_EQ(wait_exit(primary.pid), 0);
    children.front().pid = -1;
    EXPECT_FALSE(fs::exists(runtime / identifier / "instance.sock"));
    // The next launch is the running instance itself.
    Child next = start({}, root);
    EXPECT_EQ(read_line(next.out), "primary");
}

TEST(SingleInstanceWire, DecodeRefusesMalformedBodies) {
    const Launch launch{"/home/a", {"prog", "", "x y"}};
    const auto message = encode(launch);
    ASSERT_TRUE(message.has_value());
    // The first four bytes are the length in front of the message; decode_body takes what comes
    // after them.
    const std::string body = message->substr(4);
    EXPECT_EQ(decode_body(body), launch);
    struct Case {
        const char* what;
        std::string body;
    };
    // A body is the magic, a four-byte count, then each string as a four-byte length and its
    // bytes. In the last case the count is 1 and the length 9, but only the 3 bytes "abc" follow:
    // 4 + 4 + 4 + 3 = 15. The sizes are given because a string built from the bare literal would
    // end at its first zero byte.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"wrong magic", "OXL2" + body.substr(4)},
        {"truncated", body.substr(0, body.size() - 1)},
        {"trailing byte", body + "!"},
        {"no strings", std::string("OXL1\0\0\0\0", 8)},
        {"count beyond the body", std::string("OXL1\xff\xff\xff\x00", 8)},
        {"length beyond the body", std::string("OXL1\x01\0\0\0\x09\0\0\0abc", 15)},
    };
    for (const auto& item : cases) EXPECT_FALSE(decode_body(item.body).has_value()) << item.what;
}

TEST(SingleInstanceWire, AnOversizedLaunchIsNotEncoded) {
    // The argument alone fills the limit, so the folder and the length fields take the message
    // over it.
    EXPECT_FALSE(encode(Launch{"/", {std::string(kMaxMessageBytes, 'a')}}).has_value());
}

TEST(SingleInstanceWire, AnotherUsersPeerIsRefused) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const auto message = encode(Launch{"/", {"prog"}});
    // A well-formed message is already waiting, so the refusal can come neither from its form nor
    // from the time limit. Both ends belong to this process, so expecting the next user id makes
    // the peer a stranger.
    ASSERT_EQ(write(pair[1], message->data(), message->size()), static_cast<ssize_t>(message->size()));
    EXPECT_FALSE(receive(pair[0], geteuid() + 1, std::chrono::milliseconds(500)).has_value());
    char byte = 0;
    EXPECT_LE(recv(pair[1], &byte, 1, MSG_DONTWAIT), 0) << "no acknowledgement for a stranger";
    close(pair[0]);
    close(pair[1]);
}

TEST(SingleInstancePaths, AnUnsafeFolderIsRefused) {
    const fs::path runtime = fs::temp_directory_path() / ("oxapaint-paths-" + std::to_string(getpid()));
    fs::create_directories(runtime);
    // resolve_paths runs in this process, so its own environment is changed here and the variable
    // removed at the end.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // A symbolic link in place of the private folder.
    fs::create_directory_symlink("/tmp", runtime / "io.oxapaint.Linked");
    // The string alternative of the result carries the refusal, Paths the success.
    const auto linked = resolve_paths("io.oxapaint.Linked");
    EXPECT_TRUE(std::holds_alternative<std::string>(linked));
    // A folder open to others is made private.
    fs::create_directories(runtime / "io.oxapaint.Open");
    fs::permissions(runtime / "io.oxapaint.Open", fs::perms::all);
    const auto opened = resolve_paths("io.oxapaint.Open");
    ASSERT_TRUE(std::holds_alternative<Paths>(opened));
    EXPECT_EQ(fs::status(runtime / "io.oxapaint.Open").permissions() & fs::perms::all, fs::perms::owner_all);
    // Identifiers that could leave the folder are refused.
    for (const char* bad : {"", "../x", "a/b", ".hidden"}) {
        // An empty name would mean the runtime folder itself, and "../x" a place beside it.
        EXPECT_TRUE(std::holds_alternative<std::string>(resolve_paths(bad))) << bad;
    }
    // remove_all deletes the symbolic link itself and does not follow it into /tmp.
    fs::remove_all(runtime);
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
