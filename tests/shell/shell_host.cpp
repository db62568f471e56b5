// A small program around shell::run for tests that need a process of their
// own: a missing display, data kept across process exits.
//
//   shell_host [--incognito] <page script file>
//
// The page's module is the script; the command "report" prints its value
// as one JSON line on stdout.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "shell/shell.hpp"

int main(int argc, char** argv) {
    bool incognito = false;
    std::string script_file;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--incognito") {
            incognito = true;
        } else {
            script_file = argument;
        }
    }
    std::ifstream in(script_file);
    std::stringstream script;
    script << "const shell = window.__oxaShell;\n" << in.rdbuf();
    const std::string page = script.str();

    shell::ShellConfig config;
    config.identifier = "io.oxapaint.ShellHost";
    config.product_name = "Shell Host";
    config.page_scheme = "oxapaint";
    config.windows = {shell::WindowSpec{"main", "Shell Host", 400, 300, 0, 0, "index.html"}};
    config.windows[0].incognito = incognito;
    config.assets = [page](std::string_view path) -> std::optional<shell::Asset> {
        if (path == "/index.html") {
            return shell::Asset{"text/html; charset=utf-8",
                                "<!doctype html><title>Shell Host</title><script type=module src=/page.js></script>"};
        }
        if (path == "/page.js") return shell::Asset{"text/javascript; charset=utf-8", page};
        return std::nullopt;
    };
    config.commands = [](shell::CommandCall& call, shell::Reply& reply) {
        if (call.name != "report") return false;
        std::printf("%s\n", call.args["value"].dump().c_str());
        std::fflush(stdout);
        reply.resolve(nullptr);
        return true;
    };
    return shell::run(config);
}
