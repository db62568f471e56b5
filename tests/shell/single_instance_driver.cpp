// Test driver for the single-instance service, run as a real process.
//
//   single_instance_driver <identifier> [arguments...]
//
// Claims the instance. As the running instance it prints "primary" and then
// one line per later launch: the working folder and each argument as hex,
// separated by spaces; it ends when its standard input closes. As a later
// launch it prints "forwarded". A failure prints "error: <text>".
#include <unistd.h>

#include <cstdio>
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
    auto claim = Service::claim(argv[1], Launch{working_folder(), arguments});
    if (auto* error = std::get_if<std::string>(&claim)) {
        std::printf("error: %s\n", error->c_str());
        return 1;
    }
    if (std::holds_alternative<Service::Forwarded>(claim)) {
        std::printf("forwarded\n");
        return 0;
    }
    auto& service = std::get<std::unique_ptr<Service>>(claim);
    service->start([](Launch launch) {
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
