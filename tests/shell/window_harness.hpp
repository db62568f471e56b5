// Runs the real shell in this process with a small test page, so window,
// command, event, scheme and dialog behaviour is checked against WebKitGTK
// itself. The page reports back through the command "report".
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/shell.hpp"

namespace shelltest {

class Harness {
public:
    using Command = std::function<void(shell::CommandCall&, shell::Reply&)>;

    // script: the body of the page's module; it may use `shell`
    // (window.__oxaShell) and `report(value)`.
    explicit Harness(std::string script);

    shell::ShellConfig config;
    std::map<std::string, Command> commands;
    std::map<std::string, std::string> files;  // extra page files: path -> text

    // Called on the main thread for each report; the default ends the run
    // with the first one.
    std::function<void(const nlohmann::json&)> on_report;

    std::shared_ptr<shell::Application> app;
    std::vector<nlohmann::json> reports;

    // shell::run with a watchdog that ends a stuck run with code 99.
    int run(std::chrono::seconds limit = std::chrono::seconds(30));

private:
    std::string script_;
};

// The toplevel GtkWindow of the shell's window (the first one titled so).
GtkWindow* find_window(const char* title);
WebKitWebView* view_of(GtkWindow* window);
// The shell window whose page address ends with suffix.
GtkWindow* find_window_by_page(const char* suffix);

// The web processes started by this process (children or grandchildren
// named WebKitWebProcess).
std::vector<int> web_processes();
// True once none of pids is running any more (zombies count as ended),
// waiting up to the limit.
bool processes_end(const std::vector<int>& pids, std::chrono::milliseconds limit);

// Main thread: runs check every 20 ms until it returns true.
void poll(std::function<bool()> check);

}  // namespace shelltest
