// The Application handle: every call may come from any thread and only
// queues work for the main thread. Tasks run only while the runtime exists,
// because the runtime closes the queue before it goes away.
#include "runtime.hpp"

namespace shell::gtk {

namespace {

// The page's entry point for events; the payload travels as JSON text so it
// arrives exactly as JSON.parse reads it.
std::string emit_script(const std::string& event, const nlohmann::json& payload) {
    const auto replace = nlohmann::json::error_handler_t::replace;
    const std::string payload_text = payload.dump(-1, ' ', false, replace);
    return "window.__oxaShellInternal&&window.__oxaShellInternal.emit(" +
           nlohmann::json(event).dump(-1, ' ', false, replace) + "," +
           nlohmann::json(payload_text).dump(-1, ' ', false, replace) + ");";
}

class GtkApplicationHandle final : public Application {
public:
    explicit GtkApplicationHandle(Runtime& runtime)
        : runtime_(&runtime), queue_(runtime.queue), live_(runtime.live), dialogs_(runtime.dialogs) {}

    void post(std::function<void()> task) override { queue_->post(std::move(task)); }

    void emit(const std::string& event, const nlohmann::json& payload) override {
        Runtime* runtime = runtime_;
        queue_->post([runtime, script = emit_script(event, payload)] {
            for (auto& [label, host] : runtime->windows) host->evaluate(script);
        });
    }

    std::optional<std::string> evaluate(const std::string& window_label, std::string script) override {
        if (!live_->contains(window_label)) return "The window " + window_label + " does not exist";
        Runtime* runtime = runtime_;
        const bool queued = queue_->post([runtime, window_label, script = std::move(script)] {
            if (WindowHost* host = runtime->window(window_label)) host->evaluate(script);
        });
        if (!queued) return std::string("The window shell has stopped");
        return std::nullopt;
    }

    bool window_exists(const std::string& window_label) override { return live_->contains(window_label); }

    void bring_forward(const std::string& window_label) override {
        Runtime* runtime = runtime_;
        queue_->post([runtime, window_label] {
            if (WindowHost* host = runtime->window(window_label)) host->bring_forward();
        });
    }

    void exit(int code) override {
        Runtime* runtime = runtime_;
        queue_->post([runtime, code] { runtime->quit(code); });
    }

    Dialogs& dialogs() override { return *dialogs_; }

private:
    Runtime* runtime_;  // dereferenced only inside queued tasks
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<LiveWindows> live_;
    std::shared_ptr<FileDialogs> dialogs_;
};

}  // namespace

std::shared_ptr<Application> make_application(Runtime& runtime) {
    return std::make_shared<GtkApplicationHandle>(runtime);
}

}  // namespace shell::gtk
