// GTK 3 + WebKitGTK 4.1 backend of the shell: builds the runtime, runs the
// loop and takes everything down again in an order that leaves no request,
// reply or dialog waiting.
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <limits>
#include <mutex>
#include <vector>

#include "common/secret_token.hpp"
#include "runtime.hpp"
#include "shell/page_files.hpp"
#include "shell/single_instance.hpp"

namespace shell {

namespace gtk {

namespace {

gboolean run_queue(gpointer data) {
    (*static_cast<std::shared_ptr<MainQueue>*>(data))->run_pending();
    return G_SOURCE_REMOVE;
}

void free_queue_ref(gpointer data) { delete static_cast<std::shared_ptr<MainQueue>*>(data); }

std::string working_folder() {
    std::string buffer(4096, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
            buffer.resize(std::char_traits<char>::length(buffer.data()));
            return buffer;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string data_folder(const char* base, const std::string& identifier) {
    gchar* path = g_build_filename(base, identifier.c_str(), nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

}  // namespace

void LiveWindows::add(const std::string& label) {
    std::lock_guard lock(mutex_);
    labels_.insert(label);
}

void LiveWindows::remove(const std::string& label) {
    std::lock_guard lock(mutex_);
    labels_.erase(label);
}

bool LiveWindows::contains(const std::string& label) const {
    std::lock_guard lock(mutex_);
    return labels_.count(label) != 0;
}

Runtime::Runtime(ShellConfig shell_config)
    : config(std::move(shell_config)),
      origin(page_origin(config.page_scheme)),
      command_key(common::random_hex_token(32)),
      main_thread(std::this_thread::get_id()),
      workers(4) {
    // The wake-up only schedules the queue on the loop; g_idle_add may be
    // called from any thread, and nothing runs before the loop iterates.
    auto self = std::make_shared<std::weak_ptr<MainQueue>>();
    queue = std::make_shared<MainQueue>([self] {
        if (auto strong = self->lock()) {
            g_idle_add_full(G_PRIORITY_DEFAULT, run_queue, new std::shared_ptr<MainQueue>(std::move(strong)),
                            free_queue_ref);
        }
    });
    *self = queue;
    dialogs = std::make_shared<FileDialogs>(queue, main_thread);
    dialogs->attach(this);
    loop = g_main_loop_new(nullptr, FALSE);
}

Runtime::~Runtime() {
    teardown();
    if (persistent_context_) g_object_unref(persistent_context_);
    if (ephemeral_context_) g_object_unref(ephemeral_context_);
    if (loop) g_main_loop_unref(loop);
}

WebKitWebContext* Runtime::context_for(bool incognito) {
    WebKitWebContext*& slot = incognito ? ephemeral_context_ : persistent_context_;
    if (slot) return slot;
    WebKitWebsiteDataManager* data = nullptr;
    if (incognito) {
        data = webkit_website_data_manager_new_ephemeral();
    } else {
        const std::string data_dir = data_folder(g_get_user_data_dir(), config.identifier);
        const std::string cache_dir = data_folder(g_get_user_cache_dir(), config.identifier);
        data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory",
                                                        data_dir.c_str(), "base-cache-directory",
                                                        cache_dir.c_str(), nullptr));
    }
    slot = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(slot, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_set_spell_checking_enabled(slot, FALSE);
    // Nothing is downloaded: the page writes files through its own commands.
    g_signal_connect(slot, "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                         webkit_download_cancel(download);
                     }),
                     nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(slot);
    for (const auto& adapter : schemes) adapter->register_on(slot);
    auto mark = [&](const std::string& scheme) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    };
    mark(config.page_scheme);
    for (const auto& registration : config.schemes) mark(registration.scheme);
    return slot;
}

void Runtime::create_windows() {
    for (const auto& spec : config.windows) {
        if (windows.count(spec.label) != 0) continue;
        auto host = std::make_unique<WindowHost>(*this, spec, context_for(spec.incognito));
        live->add(spec.label);
        WindowHost& created = *host;
        windows.emplace(spec.label, std::move(host));
        created.load_page();
    }
}

WindowHost* Runtime::window(const std::string& label) {
    const auto found = windows.find(label);
    return found == windows.end() || found->second->destroyed() ? nullptr : found->second.get();
}

GtkWindow* Runtime::parent_for(const std::string& label) {
    if (WindowHost* host = window(label)) return host->window();
    for (const auto& [other, host] : windows) {
        if (!host->destroyed()) return host->window();
    }
    return nullptr;
}

void Runtime::window_destroyed(const std::string& label) {
    live->remove(label);
    // The host is inside its own signal handler: delete it afterwards.
    queue->post([this, label] {
        windows.erase(label);
        if (windows.empty()) quit(exit_code_);
    });
}

void Runtime::quit(int code) {
    if (quitting_) return;
    quitting_ = true;
    exit_code_ = code;
    if (loop) g_main_loop_quit(loop);
}

// A web process whose page hangs would outlive the program and spin on: ask
// every page for a trivial answer and end the processes that give none.
void end_hung_pages(const std::map<std::string, std::unique_ptr<WindowHost>>& windows) {
    struct Probe {
        int waiting = 0;
        std::vector<bool> answered;
    };
    struct Asked {
        std::shared_ptr<Probe> probe;
        std::size_t index;
    };
    auto probe = std::make_shared<Probe>();
    std::vector<WebKitWebView*> views;
    for (const auto& [label, host] : windows) {
        if (host->destroyed()) continue;
        views.push_back(host->view());
        probe->answered.push_back(false);
        ++probe->waiting;
        webkit_web_view_evaluate_javascript(
            host->view(), "0", -1, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
                GError* error = nullptr;
                if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
                    g_object_unref(value);
                }
                if (error) g_error_free(error);
                asked->probe->answered[asked->index] = true;
                --asked->probe->waiting;
            },
            new Asked{probe, views.size() - 1});
    }
    const gint64 until = g_get_monotonic_time() + 1000 * 1000;
    while (probe->waiting > 0 && g_get_monotonic_time() < until) {
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (!probe->answered[i]) webkit_web_view_terminate_web_process(views[i]);
    }
}

void Runtime::teardown() {
    dialogs->shutdown();
    // No task runs any more; what is still queued is dropped.
    queue->close();
    end_hung_pages(windows);
    // Windows first: their views stop loading, so no new scheme request starts.
    auto remaining = std::move(windows);
    windows.clear();
    for (auto& [label, host] : remaining) {
        live->remove(label);
        host->destroy();
    }
    remaining.clear();
    for (auto& adapter : schemes) adapter->shutdown();
    workers.shutdown();
    dialogs->attach(nullptr);
}

}  // namespace gtk

int run(ShellConfig config) {
    using namespace single_instance;
    std::unique_ptr<Service> service;
    if (config.on_second_launch) {
        auto claim = Service::claim(config.identifier, Launch{gtk::working_folder(), config.launch_arguments});
        if (std::holds_alternative<Service::Forwarded>(claim)) return 0;
        // A second window beside a stuck one would share its web data.
        if (auto* stuck = std::get_if<Service::Unanswered>(&claim)) {
            std::cerr << "oxapaint: " << stuck->message << '\n';
            return 1;
        }
        if (auto* error = std::get_if<std::string>(&claim)) {
            std::cerr << "oxapaint: " << *error << "; this window will not receive later launches\n";
        } else {
            service = std::move(std::get<std::unique_ptr<Service>>(claim));
        }
    }

    // The web view paints the page's layers with Skia on the GPU by default.
    // With a software GL driver each shader program Skia needs for a new
    // layer geometry (every new zoom of the document, say) is first compiled
    // through LLVM: up to a second with no frame drawn. This page's layers
    // are cheap to paint on the CPU, and the document's WebGL canvas is still
    // drawn and composited with GL. A value already set by the user is kept.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);

    // No GTK option parsing: the program's own command line is not GTK's.
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "oxapaint: cannot open a display: " << config.product_name
                  << " needs a graphical session (set DISPLAY or WAYLAND_DISPLAY)\n";
        return 1;
    }
    if (config.build_menu) {
        auto menu = config.build_menu();
        if (auto* error = std::get_if<std::string>(&menu)) {
            std::cerr << "oxapaint: " << *error << '\n';
            return 1;
        }
    }
    static std::once_flag named;  // GLib allows naming the program once
    std::call_once(named, [&] {
        g_set_prgname(config.identifier.c_str());
        g_set_application_name(config.product_name.c_str());
    });

    gtk::Runtime runtime(std::move(config));
    gtk::Runtime* rt = &runtime;
    rt->schemes.push_back(std::make_unique<gtk::SchemeAdapter>(
        runtime, SchemeRegistration{runtime.config.page_scheme, page_files_handler(runtime.config.assets)}));
    for (auto& registration : runtime.config.schemes) {
        rt->schemes.push_back(std::make_unique<gtk::SchemeAdapter>(runtime, registration));
    }
    rt->app = gtk::make_application(runtime);
    rt->create_windows();

    if (runtime.config.setup) {
        rt->queue->post([rt] { rt->config.setup(rt->app); });
    }
    if (service) {
        // Later launches are taken only once setup has run.
        auto handler = runtime.config.on_second_launch;
        rt->queue->post([rt, raw = service.get(), handler] {
            raw->start([rt, handler](Launch launch) {
                rt->workers.submit([app = rt->app, handler, launch = std::move(launch)]() mutable {
                    handler(app, SecondLaunch{std::move(launch.arguments), std::move(launch.working_folder)});
                });
            });
        });
    }
    if (!runtime.windows.empty()) g_main_loop_run(runtime.loop);

    // Later launches stop before the runtime goes away.
    if (service) service->stop();
    runtime.teardown();
    return runtime.exit_code();
}

}  // namespace shell
