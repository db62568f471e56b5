// The standard-input server as the program runs it, with a simulated page:
// the set-up hook starts it on a Bridge whose application is a fake shell.
//   automation_stdio_driver [--agent PORT]
// Page commands: run_js with code "sleep:N" answers after N milliseconds;
// every other command echoes its name and arguments.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "automation/setup.hpp"
#include "support/page_simulator.hpp"

namespace {

class NoDialogs final : public shell::Dialogs {
public:
    std::optional<std::string> open_file(const shell::OpenDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> save_file(const shell::SaveDialogRequest&) override { return std::nullopt; }
    bool message(const shell::MessageDialogRequest&) override { return false; }
};

class FakeApplication final : public shell::Application {
public:
    explicit FakeApplication(testing_support::Responder responder) : page_(std::move(responder)) {}
    void attach(const std::shared_ptr<automation::Bridge>& bridge) { page_.attach(bridge); }

    void post(std::function<void()> task) override { task(); }
    void emit(const std::string&, const nlohmann::json&) override {}
    std::optional<std::string> evaluate(const std::string& window_label, std::string script) override {
        if (window_label != "main") return "no window " + window_label;
        return page_.take_script(script);
    }
    bool window_exists(const std::string& window_label) override { return window_label == "main"; }
    void bring_forward(const std::string&) override {}
    void exit(int code) override { std::_Exit(code); }
    shell::Dialogs& dialogs() override { return dialogs_; }

private:
    testing_support::PageSimulator page_;
    NoDialogs dialogs_;
};

std::optional<nlohmann::json> respond(const testing_support::PageCall& call) {
    if (call.command == "run_js") {
        const std::string code = call.arguments.value("code", "");
        if (code.starts_with("sleep:")) {
            const int millis = std::atoi(code.c_str() + 6);
            std::this_thread::sleep_for(std::chrono::milliseconds(millis));
            return testing_support::ok_reply({{"result", millis}});
        }
    }
    return testing_support::ok_reply({{"command", call.command}, {"arguments", call.arguments}});
}

}  // namespace

int main(int argc, char** argv) {
    bool agent = false;
    std::uint16_t port = 47816;
    if (argc == 3 && std::strcmp(argv[1], "--agent") == 0) {
        agent = true;
        port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    }
    // As start-up does under --mcp: replies get a private copy of stdout,
    // and whatever else is printed lands on stderr.
    const int protocol_fd = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    auto bridge = std::make_shared<automation::Bridge>(port, true);
    auto app = std::make_shared<FakeApplication>(respond);
    app->attach(bridge);
    bridge->mark_ready();
    automation::setup(bridge, app, {.mcp_stdio = true, .agent = agent, .protocol_fd = protocol_fd});
    for (;;) ::pause();
}
