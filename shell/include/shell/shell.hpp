// The program's window shell: one neutral interface over the platform.
//
// Everything outside shell/ talks to the desktop through this header only;
// the GTK/WebKitGTK backend in shell/gtk is the one place that includes GTK
// or WebKit. Types here are plain data and callbacks, so the application's
// own code is built and tested without a display.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/reply.hpp"
#include "shell/scheme.hpp"

namespace shell {

// ---------------------------------------------------------------- config

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // straight RGBA, top row first
};

struct WindowSpec {
    std::string label;   // "main"
    std::string title;
    int width = 0;       // inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::string page;    // e.g. "index.html", served from the embedded files
    bool resizable = true;
    bool drag_drop_enabled = true;
    bool zoom_hotkeys_enabled = false;
    bool incognito = false;  // true: ephemeral web data
};

// One embedded front-end file, decompressed.
struct Asset {
    std::string content_type;
    std::string bytes;
};
using AssetLookup = std::function<std::optional<Asset>(std::string_view path)>;

// ---------------------------------------------------------------- commands

struct CommandCall {
    std::string name;
    nlohmann::json args;       // always an object
    std::string window_label;  // the calling window
};

// Returns false when the name is unknown; the shell then rejects the call
// with its own unknown-command text. A handler that returns true has taken
// the reply (answered it or moved it on to a worker).
using CommandHandler = std::function<bool(CommandCall& call, Reply& reply)>;

// ---------------------------------------------------------------- dialogs

struct FileFilter {
    std::string name;                     // "PNG image"
    std::vector<std::string> extensions;  // "png", matched in any letter case
};

struct OpenDialogRequest {
    std::string window_label;
    std::string title;
    std::vector<FileFilter> filters;
};

struct SaveDialogRequest {
    std::string window_label;
    std::string title;
    std::vector<FileFilter> filters;
    std::string suggested_name;
};

// Modal, transient for the named window. Called from a worker thread, which
// waits while the dialog runs on the main thread. Never call from the main
// thread. The answer is the chosen path's bytes, or nothing when cancelled.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual std::optional<std::string> open_file(const OpenDialogRequest& request) = 0;
    virtual std::optional<std::string> save_file(const SaveDialogRequest& request) = 0;
};

// ---------------------------------------------------------------- running app

// The handle the shell gives to setup and to code that outlives a command.
// Every member may be called from any thread.
class Application {
public:
    virtual ~Application() = default;

    // Runs task on the main thread, after every task posted before it.
    virtual void post(std::function<void()> task) = 0;

    // Sends an event to every page that listens for it.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;

    // Queues script for evaluation in the named window; its result is never
    // read. An error text when the window does not exist.
    virtual std::optional<std::string> evaluate(const std::string& window_label,
                                                std::string script) = 0;

    virtual bool window_exists(const std::string& window_label) = 0;

    // Unminimize, show and focus, in that order; a missing window is passed over.
    virtual void bring_forward(const std::string& window_label) = 0;

    // Ends the event loop with this code.
    virtual void exit(int code) = 0;

    virtual Dialogs& dialogs() = 0;
};

// ---------------------------------------------------------------- building

// A later launch's hand-over, received by the running instance on a worker.
struct SecondLaunch {
    std::vector<std::string> arguments;  // program path first, bytes as given
    std::string working_folder;          // "" when the later launch could not tell
};

struct ShellConfig {
    std::string identifier;    // reverse-DNS application identifier
    std::string product_name;  // "Oxa Paint"
    std::string page_scheme;   // the page's origin is page_scheme + "://localhost"
    std::vector<WindowSpec> windows;
    Icon window_icon;
    AssetLookup assets;
    std::vector<SchemeRegistration> schemes;
    CommandHandler commands;

    // Called once on the main thread after the windows were created.
    std::function<void(std::shared_ptr<Application>)> setup;

    // Single-instance service. When set, a launch that reaches a running
    // instance hands it its arguments and working folder and run() returns 0
    // before any window exists; otherwise this instance listens and calls the
    // handler on a worker thread for every later launch.
    std::function<void(std::shared_ptr<Application>, SecondLaunch)> on_second_launch;
    std::vector<std::string> launch_arguments;  // what a later launch sends
};

// The page's origin for a page scheme, e.g. "oxapaint://localhost".
std::string page_origin(std::string_view page_scheme);

// Builds the shell, runs the event loop and returns its exit code. Before
// GTK starts, a missing display ends with one line on stderr and code 1.
int run(ShellConfig config);

}  // namespace shell
