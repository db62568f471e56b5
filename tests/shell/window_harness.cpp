/*
 * Serves a test page to the real shell, runs the shell to its end and hands what the page reports
 * back to the test. A test fills in a Harness and calls run, which wires assets, commands and
 * setup into the config, blocks in the shell, and then stops its watchdog and clears leftover
 * polls. The free functions look from outside at the same process: its GTK windows, and its web
 * processes through /proc. Polls live in one process-wide set, because they are GLib timeouts that
 * could otherwise outlast the run that started them.
 */
#include "window_harness.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace shelltest {

// Declared here because run calls it, while its definition has to follow the set of active polls
// further down.
void remove_polls();

namespace {

const char* const kIndex = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Shell test</title>
<script type="module" src="/test.js"></script></head><body>test page</body></html>
)";

// Placed in front of every test script. The result is loaded as a module, which is why scripts can
// use await at the top level.
const char* const kPrelude = R"(
const shell = window.__oxaShell;
const report = (value) => shell.invoke('report', { value });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
)";

}  // namespace

// Sets defaults that a test may change before it calls run. The window starts incognito, so a test
// that needs kept data has to turn that off.
Harness::Harness(std::string script) : script_(std::move(script)) {
    config.identifier = "io.oxapaint.ShellTest";
    config.product_name = "Shell Test";
    config.page_scheme = "oxapaint";
    config.windows = {shell::WindowSpec{"main", "Shell Test", 640, 480, 320, 240, "index.html"}};
    config.windows[0].incognito = true;
    // Reads app when a report arrives, not now: app stays empty until the setup step inside run.
    // The lambda holds this, so the Harness must stay where it is.
    on_report = [this](const nlohmann::json&) { app->exit(0); };
}

int Harness::run(std::chrono::seconds limit) {
    // A misuse of GTK or WebKit (finishing a request twice, a dead widget)
    // shows up as a critical warning: make it fail the test.
    g_log_set_always_fatal(GLogLevelFlags(G_LOG_FATAL_MASK | G_LOG_LEVEL_CRITICAL));
    // No session bus under Xvfb: keep the file chooser's settings in memory.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    // The two built-in paths are matched first, so an entry in files cannot replace them. Extra
    // files go out as JavaScript whatever their extension, and an unknown path gives no asset.
    config.assets = [this](std::string_view path) -> std::optional<shell::Asset> {
        if (path == "/index.html") return shell::Asset{"text/html; charset=utf-8", kIndex};
        if (path == "/test.js") {
            return shell::Asset{"text/javascript; charset=utf-8", std::string(kPrelude) + script_};
        }
        const auto found = files.find(std::string(path));
        if (found == files.end()) return std::nullopt;
        return shell::Asset{"text/javascript; charset=utf-8", found->second};
    };
    config.commands = [this](shell::CommandCall& call, shell::Reply& reply) {
        // Handled before the test's own commands, so a command registered as "report" is never
        // reached. The value is stored and answered before on_report runs, since on_report may end
        // the application.
        if (call.name == "report") {
            reports.push_back(call.args["value"]);
            reply.resolve(nullptr);
            on_report(reports.back());
            return true;
        }
        const auto found = commands.find(call.name);
        if (found == commands.end()) return false;
        found->second(call, reply);
        return true;
    };
    // Copied before config.setup is replaced; the wrapper would otherwise call itself.
    auto user_setup = config.setup;
    // Shared with the watchdog, which is detached and can wake up to 50 ms after run has returned.
    // For the same reason the thread captures no pointer to the Harness.
    auto done = std::make_shared<std::atomic<bool>>(false);
    config.setup = [this, user_setup, limit, done](std::shared_ptr<shell::Application> application) {
        app = application;
        std::thread([application, limit, done] {
            const auto until = std::chrono::steady_clock::now() + limit;
            while (!*done && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // The loop also ends when the run has finished, so the flag is tested again to tell
            // that from a timeout.
            if (!*done) {
                std::cerr << "test watchdog: the run took too long\n";
                application->exit(99);
            }
        }).detach();
        if (user_setup) user_setup(application);
    };
    const int code = shell::run(config);
    *done = true;
    remove_polls();
    return code;
}

// Hidden windows are skipped, and the result is null when none matches. The caller owns the list
// but not the windows in it, so only the list is freed.
GtkWindow* find_window(const char* title) {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (g_strcmp0(gtk_window_get_title(window), title) == 0 && gtk_widget_get_visible(GTK_WIDGET(window))) {
            found = window;
            break;
        }
    }
    g_list_free(windows);
    return found;
}

WebKitWebView* view_of(GtkWindow* window) {
    return WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(window)));
}

// Useful when the title changes during a test. Visibility is not checked, and toplevels without a
// web view as their child are passed over. The suffix is compared with the whole address, so
// "/index.html" no longer matches once the page has moved to "/index.html#inside".
GtkWindow* find_window_by_page(const char* suffix) {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        GtkWidget* child = GTK_IS_BIN(window) ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
        if (!child || !WEBKIT_IS_WEB_VIEW(child)) continue;
        const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(child));
        if (uri && g_str_has_suffix(uri, suffix)) {
            found = window;
            break;
        }
    }
    g_list_free(windows);
    return found;
}

namespace {

// pid -> (parent, name) from /proc/<pid>/stat.
bool read_stat(int pid, int& parent, std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // The name may itself hold spaces and brackets, so it runs from the first '(' to the last ')'.
    // From "42 (a) b) S 7" this takes the name "a) b", then skips ") " and reads state S and
    // parent 7.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return false;
    name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    rest >> state >> parent;
    return true;
}

}  // namespace

std::vector<int> web_processes() {
    std::vector<int> found;
    const int self = getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const int pid = std::stoi(name);
        int parent = 0;
        std::string comm;
        // Linux cuts a process name to 15 characters, so the 16 of WebKitWebProcess arrive without
        // the last "s". A process that ended since the folder was listed cannot be read and is
        // skipped.
        if (!read_stat(pid, parent, comm) || comm.rfind("WebKitWebProces", 0) != 0) continue;
        // Climbs from the parent through at most four ancestors, stopping at pid 1, so web
        // processes of other programs are left out.
        for (int ancestor = parent, depth = 0; ancestor > 1 && depth < 4; ++depth) {
            if (ancestor == self) {
                found.push_back(pid);
                break;
            }
            std::string ignored;
            // The pid is passed by value, so the same variable can receive the parent.
            if (!read_stat(ancestor, ancestor, ignored)) break;
        }
    }
    return found;
}

// Looks before it checks the clock, so even a zero limit gets one look, and an empty list is true
// at once.
bool processes_end(const std::vector<int>& pids, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool running = false;
        for (int pid : pids) {
            std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (std::getline(in, line) && line.find(") Z ") == std::string::npos) running = true;
        }
        if (!running) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

namespace {

// Polls still waiting; a run removes those it leaves behind, so they cannot
// act on the next run's window.
std::set<guint>& active_polls() {
    static std::set<guint> polls;
    return polls;
}

// Owned by its GLib timeout. It carries its own id so the callback can take itself out of the
// active set.
struct Poll {
    std::function<bool()> check;
    guint id = 0;
};

}  // namespace

void poll(std::function<bool()> check) {
    auto* held = new Poll{std::move(check)};
    // The id is stored after the timeout is added, which works because the callback runs on this
    // same main thread, once control is back in the loop. The last argument frees the Poll however
    // the timeout ends.
    held->id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        +[](gpointer data) -> gboolean {
            auto* poll = static_cast<Poll*>(data);
            if (!poll->check()) return G_SOURCE_CONTINUE;
            // Must happen before the return, which frees the Poll. An id left in the set would
            // make remove_polls remove a source that is gone, and GLib reports that as a critical
            // warning, fatal here.
            active_polls().erase(poll->id);
            return G_SOURCE_REMOVE;
        },
        held, +[](gpointer data) { delete static_cast<Poll*>(data); });
    active_polls().insert(held->id);
}

void remove_polls() {
    // Walks a copy, because removing a source destroys its check at once and whatever that check
    // holds could change the set.
    for (guint id : std::set<guint>(active_polls())) g_source_remove(id);
    active_polls().clear();
}

}  // namespace shelltest
