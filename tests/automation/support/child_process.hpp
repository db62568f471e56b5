// A child process with pipes on its standard input, output and error.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void write(const std::string& bytes);
    void close_input();

    // One line of standard output without its line feed; nothing when the
    // output ends first or ten seconds pass.
    std::optional<std::string> read_line();
    // The rest of standard output, until it ends.
    std::string read_rest();

    // The exit code (-1 when killed by a signal).
    int wait();
    std::string error_output();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string out_buffer_;
    bool out_ended_ = false;
    bool fill();
};

}  // namespace testing_support
