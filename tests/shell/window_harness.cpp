#include "window_harness.hpp"

#include <iostream>

namespace shelltest {

namespace {

const char* const kIndex = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Shell test</title>
<script type="module" src="/test.js"></script></head><body>test page</body></html>
)";

const char* const kPrelude = R"(
const shell = window.__oxaShell;
const report = (value) => shell.invoke('report', { value });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
)";

}  // namespace

Harness::Harness(std::string script) : script_(std::move(script)) {
    config.identifier = "io.oxapaint.ShellTest";
    config.product_name = "Shell Test";
    config.page_scheme = "oxapaint";
    config.windows = {shell::WindowSpec{"main", "Shell Test", 640, 480, 320, 240, "index.html"}};
    config.windows[0].incognito = true;
    on_report = [this](const nlohmann::json&) { app->exit(0); };
}

int Harness::run(std::chrono::seconds limit) {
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
    auto user_setup = config.setup;
    auto done = std::make_shared<std::atomic<bool>>(false);
    config.setup = [this, user_setup, limit, done](std::shared_ptr<shell::Application> application) {
        app = application;
        std::thread([application, limit, done] {
            const auto until = std::chrono::steady_clock::now() + limit;
            while (!*done && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!*done) {
                std::cerr << "test watchdog: the run took too long\n";
                application->exit(99);
            }
        }).detach();
        if (user_setup) user_setup(application);
    };
    const int code = shell::run(config);
    *done = true;
    return code;
}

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

void poll(std::function<bool()> check) {
    auto* held = new std::function<bool()>(std::move(check));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        +[](gpointer data) -> gboolean { return (*static_cast<std::function<bool()>*>(data))() ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE; },
        held, +[](gpointer data) { delete static_cast<std::function<bool()>*>(data); });
}

}  // namespace shelltest
