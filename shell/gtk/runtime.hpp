// Internal pieces of the GTK/WebKitGTK backend, shared between its files.
// Everything here runs on the main thread unless its comment says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/main_queue.hpp"
#include "shell/shell.hpp"
#include "shell/worker_pool.hpp"

namespace shell::gtk {

class Runtime;

// Which windows exist, readable from any thread.
class LiveWindows {
public:
    void add(const std::string& label);
    void remove(const std::string& label);
    bool contains(const std::string& label) const;

private:
    mutable std::mutex mutex_;
    std::set<std::string> labels_;
};

// One window "main" or other: the GtkWindow, its web view and the rules of
// its page (origin lock, close handshake, drops, dialogs, title).
class WindowHost {
public:
    WindowHost(Runtime& runtime, const WindowSpec& spec, WebKitWebContext* context);
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;
    ~WindowHost();

    const std::string& label() const { return spec_.label; }
    // Null once the window is destroyed (the host lives a little longer).
    GtkWindow* window() const { return destroyed_ ? nullptr : window_; }
    bool destroyed() const { return destroyed_; }
    WebKitWebView* view() const { return view_; }

    void load_page();
    void evaluate(const std::string& script);
    void bring_forward();
    // Destroys the window without asking the page.
    void destroy();

    // The close button: the page decides when it listens and answers.
    bool on_delete_event();

private:
    friend struct WindowSignals;
    void on_close_answer(bool page_takes_charge);
    void close_now();
    void close_hung_page();
    void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
    void on_destroyed();

    Runtime& runtime_;
    WindowSpec spec_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    gulong command_handler_ = 0;
    GCancellable* cancellable_ = nullptr;
    bool page_dead_ = false;
    bool close_pending_ = false;    // a close request waits for the page's answer
    guint close_deadline_ = 0;      // timer that gives up on a hung page
    bool destroyed_ = false;

    // Files dragged over the window from another program.
    struct Drag {
        bool active = false;
        bool dropping = false;
        bool leave_pending = false;
        std::vector<std::string> paths;
        double x = 0;
        double y = 0;
    } drag_;
    void emit_drag(const char* type);
};

// Serves one custom scheme through a SchemeHandler on the worker pool.
class SchemeAdapter {
public:
    SchemeAdapter(Runtime& runtime, SchemeRegistration registration);
    ~SchemeAdapter();
    void register_on(WebKitWebContext* context);
    // Finishes every request still under way with an error; later requests
    // are refused at once.
    void shutdown();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

// The native dialog service, shared with the Application handle.
class FileDialogs : public Dialogs {
public:
    FileDialogs(std::shared_ptr<MainQueue> queue, std::thread::id main_thread);
    ~FileDialogs() override;

    std::optional<std::string> open_file(const OpenDialogRequest& request) override;
    std::optional<std::string> save_file(const SaveDialogRequest& request) override;
    bool message(const MessageDialogRequest& request) override;

    // Main thread, while the runtime exists.
    void attach(Runtime* runtime);
    // Ends every wait as cancelled and closes the dialogs still shown.
    void shutdown();

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Everything one run of the shell owns.
class Runtime {
public:
    explicit Runtime(ShellConfig config);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    ShellConfig config;
    std::string origin;  // page_origin(config.page_scheme)
    // Given to the page shim of every top frame and required in every
    // command message: frames inside the page can reach the channel too.
    const std::string command_key;
    std::thread::id main_thread;
    std::shared_ptr<MainQueue> queue;
    std::shared_ptr<LiveWindows> live = std::make_shared<LiveWindows>();
    std::shared_ptr<FileDialogs> dialogs;
    std::shared_ptr<Application> app;
    WorkerPool workers;

    GMainLoop* loop = nullptr;
    std::vector<std::unique_ptr<SchemeAdapter>> schemes;
    std::map<std::string, std::unique_ptr<WindowHost>> windows;

    WebKitWebContext* context_for(bool incognito);
    void create_windows();
    // The host of a window that still exists, or null.
    WindowHost* window(const std::string& label);
    GtkWindow* parent_for(const std::string& label);
    void window_destroyed(const std::string& label);
    void quit(int code);
    int exit_code() const { return exit_code_; }
    void teardown();

private:
    WebKitWebContext* persistent_context_ = nullptr;
    WebKitWebContext* ephemeral_context_ = nullptr;
    int exit_code_ = 0;
    bool quitting_ = false;
};

std::shared_ptr<Application> make_application(Runtime& runtime);
// Returns the signal handler to disconnect when the window goes.
gulong install_command_channel(Runtime& runtime, WindowHost& window, WebKitUserContentManager* content);
void show_script_dialog(GtkWindow* parent, WebKitScriptDialog* dialog);

// The page shim injected at document start (page_shim.js): a function
// expression, called with the command key by page_shim_source.
extern const char* const kPageShim;
std::string page_shim_source(const std::string& command_key);

}  // namespace shell::gtk
