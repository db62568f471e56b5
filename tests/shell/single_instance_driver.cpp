// Test driver for the single-instance service, run as a real process.
//
//   single_instance_driver <identifier> [arguments...]
//
// Claims the instance. As the running instance it prints "primary" and then
// one line per later launch: the working folder and each argument as hex,
// separated by spaces; it ends when its standard input closes. As a later
// launch it prints "forwarded". A failure prints "error: <text>", a running
// instance that does not answer "unanswered: <text>". A running instance
// started with the argument "--stall" holds the lock but never accepts.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "shell/single_instance.hpp"

namespace {

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "x";  // never empty, so empty strings stay visible
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string working_folder() {
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace shell::single_instance;
    if (argc < 2) return 2;
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::vector<std::string> arguments(argv, argv + argc);
    const char* budget = std::getenv("DRIVER_BUDGET_MS");
    auto claim = Service::claim(argv[1], Launch{working_folder(), arguments},
                                std::chrono::milliseconds(budget ? std::atoi(budget) : 15000));
    if (auto* error = std::get_if<std::string>(&claim)) {
        std::printf("error: %s\n", error->c_str());
        return 1;
    }
    if (auto* stuck = std::get_if<Service::Unanswered>(&claim)) {
        std::printf("unanswered: %s\n", stuck->message.c_str());
        return 3;
    }
    if (std::holds_alternative<Service::Forwarded>(claim)) {
        std::printf("forwarded\n");
        return 0;
    }
    auto& service = std::get<std::unique_ptr<Service>>(claim);
    const bool stall = arguments.size() > 2 && arguments[2] == "--stall";
    if (!stall) service->start([](Launch launch) {
        std::string line = hex(launch.working_folder);
        for (const auto& argument : launch.arguments) line += " " + hex(argument);
        std::printf("%s\n", line.c_str());
    });
    std::printf("primary\n");
    char ignored[256];
    while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
    }
    service->stop();
    return 0;
}
