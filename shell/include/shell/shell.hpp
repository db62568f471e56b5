// The program's window shell: one neutral interface over the platform.
//
// Everything outside shell/ talks to the desktop through this header only;
// the GTK/WebKitGTK backend in shell/gtk is the one place that includes GTK
// or WebKit. Types here are plain data and callbacks, so the application's
// own code is built and tested without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/menu.hpp"
#include "shell/reply.hpp"
#include "shell/scheme.hpp"

namespace shell {

// ---------------------------------------------------------------- config

struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // straight RGBA, top row first, width * height * 4 bytes
};

struct WindowSpec {
    std::string label;   // "main"
    std::string title;   // until the page sets document.title
    int width = 0;       // inner size, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    std::string page;    // e.g. "index.html", served from the embedded files
    bool resizable = true;
    bool drag_drop_enabled = true;      // dropped files reach the page as paths
    bool zoom_hotkeys_enabled = false;  // the web view's own zoom keys; WebKitGTK binds none
    bool incognito = false;             // true: ephemeral web data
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

// Called on the main thread for every command from the page. Returns false
// when the name is unknown; the shell then rejects the call with its own
// unknown-command text. A handler that returns true has taken the reply
// (answered it or moved it on to a worker); a reply it leaves behind, or an
// exception it throws, rejects the call.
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

// On accept the system asks before an existing file is replaced. A typed
// name without an extension gets the chosen filter's first one (or the
// first filter's), and the dialog asks again when that file exists.
struct SaveDialogRequest {
    std::string window_label;
    std::string title;
    std::vector<FileFilter> filters;
    std::string suggested_name;
};

struct MessageDialogRequest {
    enum class Kind { Info, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo };
    std::string window_label;
    std::string title;
    std::string message;
    Kind kind = Kind::Info;
    Buttons buttons = Buttons::Ok;
};

// Modal, transient for the named window. Called from a worker thread, which
// waits while the dialog runs on the main thread; calling from the main
// thread throws std::logic_error. When the program ends meanwhile, the wait
// ends as if the dialog had been cancelled.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen path's bytes, or nothing when cancelled.
    virtual std::optional<std::string> open_file(const OpenDialogRequest& request) = 0;
    virtual std::optional<std::string> save_file(const SaveDialogRequest& request) = 0;
    // True for OK or Yes.
    virtual bool message(const MessageDialogRequest& request) = 0;
};

// ---------------------------------------------------------------- running app

// The handle the shell gives to setup and to code that outlives a command.
// Every member may be called from any thread, also after the event loop has
// ended (then nothing happens any more).
class Application {
public:
    virtual ~Application() = default;

    // Runs task on the main thread, after every task posted before it.
    virtual void post(std::function<void()> task) = 0;

    // Sends an event to every page that listens for it, in posting order.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;

    // Queues script for evaluation in the named window, in posting order
    // with emit; its result is never read. An error text when the window
    // does not exist.
    virtual std::optional<std::string> evaluate(const std::string& window_label, std::string script) = 0;

    virtual bool window_exists(const std::string& window_label) = 0;

    // Unminimize, show and focus, in that order; a missing window is passed over.
    virtual void bring_forward(const std::string& window_label) = 0;

    // Ends the event loop with this code; the windows close without asking the page.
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
    std::string identifier;    // reverse-DNS application identifier, names the data folders and the socket
    std::string product_name;  // "Oxa Paint"
    std::string page_scheme;   // the page's origin is page_scheme + "://localhost"
    std::vector<WindowSpec> windows;
    Icon window_icon;
    AssetLookup assets;
    std::vector<SchemeRegistration> schemes;  // more schemes for the page, e.g. "oxa-core"
    CommandHandler commands;

    // Called once while the shell is built; an error text ends run() with
    // code 1. The menu is kept as data and not shown (see menu.hpp).
    std::function<std::variant<Menu, std::string>()> build_menu;

    // Called once on the main thread after the windows were created.
    std::function<void(std::shared_ptr<Application>)> setup;

    // Single-instance service. When set, a launch that reaches a running
    // instance hands it launch_arguments and its working folder, and run()
    // returns 0 before any window exists; otherwise this instance listens
    // and calls the handler on a worker thread for every later launch.
    // Empty (isolated instances): neither forwards nor listens.
    std::function<void(std::shared_ptr<Application>, SecondLaunch)> on_second_launch;
    std::vector<std::string> launch_arguments;  // program path first
};

// The page's origin for a page scheme, e.g. "oxapaint://localhost".
std::string page_origin(std::string_view page_scheme);

// Builds the shell, runs the event loop and returns its exit code: 0 when
// the last window was destroyed, the code given to Application::exit, 0 for
// a launch handed to the running instance. Without a display it writes one
// line to stderr and returns 1, before any window exists.
int run(ShellConfig config);

}  // namespace shell
