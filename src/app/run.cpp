/*
 * Takes the process from its arguments to the shell's event loop. Information requests and launch
 * errors return before any configuration is built. After that the configuration is made on a
 * thread of its own, standard output is set aside if the protocol needs it, and the command table
 * is filled with commands that share a few state objects. Callbacks that need the live application
 * go through one RunningShell, which stays empty until the shell calls the setup hook.
 */
#include "app/run.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/app_config.hpp"
#include "app/automation_wiring.hpp"
#include "app/blob_transfer_command.hpp"
#include "app/blocking_task_pool.hpp"
#include "app/command_line.hpp"
#include "app/diagnostics.hpp"
#include "common/os_error.hpp"
#include "app/protocol_output.hpp"
#include "app/shell_wiring.hpp"
#include "app/stack_thread.hpp"
#include "clipboard/clipboard_image_command.hpp"
#include "clipboard/clipboard_offer_command.hpp"
#include "codecs/png_encoder.hpp"
#include "commands/app_commands.hpp"
#include "files/file_commands.hpp"
#include "shell/clipboard.hpp"

namespace app {
namespace {

constexpr int kLaunchErrorCode = 2;
// Start-up failed after the command line was accepted: no configuration, or standard output could
// not be set aside.
constexpr int kFatalCode = 101;

// write may take fewer bytes than offered, so the view shrinks until it is empty: 10 bytes may go
// as 4 and then 6. An interrupted call is repeated; a result of 0 counts as failure, which rules
// out an endless loop.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// run has already ignored SIGPIPE, so a closed pipe shows up here as a failed write and exit code
// 1.
int show_information(InformationRequest request) {
    // Every text ends with a line break and gets one more.
    if (!write_all(STDOUT_FILENO, information_text(request)) || !write_all(STDOUT_FILENO, "\n")) {
        report_to_stderr("Could not write to standard output: " + common::os_error_text(errno));
        return 1;
    }
    return 0;
}

// Unset and empty stay distinct: nullopt against an empty string. The copy is taken because later
// changes to the environment may invalidate getenv's pointer.
std::optional<std::string> read_port_variable() {
    const char* value = std::getenv("OXAPAINT_MCP_PORT");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// "" when the folder cannot be determined: relative paths then stay relative.
std::string working_folder() {
    std::vector<char> buffer(4096);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        // ERANGE means only that the buffer is too small, so it doubles from 4096 to 8192 and so
        // on; another error, such as a deleted folder, gives up.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<AppConfig> build_configuration() {
    std::optional<AppConfig> config;
    // The lambda can fill a local by reference because the call joins the thread before it
    // returns.
    const auto result = run_on_stack_thread(kConfigurationStackBytes, [&] { config = app_context(); });
    if (result.outcome == StackThreadResult::Outcome::NotStarted) {
        report_to_stderr("Could not start the configuration thread: " + result.error);
        return std::nullopt;
    }
    // Covers work that threw as well as work that finished without yielding a configuration.
    if (result.outcome != StackThreadResult::Outcome::Finished || !config) {
        report_to_stderr("Creating the generated application context failed.");
        return std::nullopt;
    }
    return config;
}

// The shell's application handle once setup has run.
class RunningShell {
public:
    void set(std::shared_ptr<shell::Application> application) {
        const std::lock_guard lock(mutex_);
        application_ = std::move(application);
    }
    // The pointer is used after the lock is released; it stays valid because application_ keeps
    // the application alive. Callers must expect null before setup.
    shell::Dialogs* dialogs() {
        const std::lock_guard lock(mutex_);
        return application_ ? &application_->dialogs() : nullptr;
    }
    // Runs task on the main thread; before setup it is dropped.
    void post(std::function<void()> task) {
        const std::lock_guard lock(mutex_);
        if (application_) application_->post(std::move(task));
    }

private:
    std::mutex mutex_;
    std::shared_ptr<shell::Application> application_;
};

}  // namespace

int run(int argc, char** argv) {
    // A reader that goes away (a closed pipe, a gone client) is an error
    // on that write, not the end of the program.
    signal(SIGPIPE, SIG_IGN);

    // The program name stays in front: the shell gets this same list later, and
    // handle_second_launch skips its first element.
    std::vector<std::string> arguments(argv, argv + argc);
    auto decision = read_command_line(arguments, read_port_variable);
    if (const auto* information = std::get_if<ShowInformation>(&decision)) return show_information(information->request);
    if (const auto* error = std::get_if<LaunchError>(&decision)) {
        // Written as it stands, without the "oxapaint: " that report_to_stderr puts in front.
        write_all(STDERR_FILENO, error->message + "\n");
        return kLaunchErrorCode;
    }
    const LaunchOptions options = std::move(std::get<Launch>(decision).options);

    const auto config = build_configuration();
    if (!config) return kFatalCode;

    // Stays -1 without "--mcp", which is what wire_automation then receives.
    int protocol_fd = -1;
    if (options.mcp_stdio) {
        auto kept = keep_stdout_for_protocol();
        if (const auto* error = std::get_if<std::string>(&kept)) {
            report_to_stderr("Could not set standard output aside for the automation protocol: " + *error);
            return kFatalCode;
        }
        protocol_fd = std::get<int>(kept);
    }

    // Declared ahead of run_blocking and states: locals are destroyed in reverse order, so the
    // pool outlives the local holders of the reference captured below.
    BlockingTaskPool blocking_pool;
    const commands::TaskRunner run_blocking = [&blocking_pool](std::function<void()> task) {
        blocking_pool.run(std::move(task));
    };
    SharedStates states;
    states.open_requests = std::make_shared<FileOpenRequests>();
    // Queued before the shell runs, so the launch's own files form the oldest batch. With
    // "/home/u" as the folder, "a.png" is stored as "/home/u/a.png".
    states.open_requests->push_open_batch(options.files, working_folder());
    states.image_files = std::make_shared<ImageFiles>();
    states.commands = commands::build_command_table(run_blocking,
                                                    {states.open_requests, commands::system_child_launcher()});
    // The clipboard, file and blob commands and the page's file scheme must all get this one
    // stash, or bytes stored by one would not be found by another.
    states.transfers = std::make_shared<files::TransferStash>();
    // The file dialogs belong to the running shell, which exists only after setup.
    auto running = std::make_shared<RunningShell>();
    states.commands->add(clipboard::read_system_clipboard_image_command(
        {shell::request_clipboard_data, run_blocking, states.transfers}));
    states.commands->add(clipboard::decode_clipboard_image_command(states.transfers));
    states.commands->add(clipboard::write_system_clipboard_image_command(
        {states.transfers, codecs::encode_png, shell::offer_clipboard_data,
         [running](std::function<void()> task) { running->post(std::move(task)); }}));
    // The dialogs are looked up on each call through the lambda; fetched here, they would still be
    // null.
    for (commands::CommandEntry& entry : files::file_commands(
             {states.image_files, states.transfers, [running] { return running->dialogs(); }})) {
        states.commands->add(std::move(entry));
    }

    // The order is forced: the blob command needs the bridge that the wiring returns, so it joins
    // the table only after the wiring has been given the table.
    AutomationWiring automation = wire_automation(*states.commands, options, protocol_fd);
    states.commands->add(blob_transfer_command(automation.bridge, states.transfers));
    // The old hook is moved into the capture before the assignment replaces it. The application is
    // stored first, so dialogs and post already work while the inner hook runs.
    automation.setup = [running, setup = std::move(automation.setup)](std::shared_ptr<shell::Application> application) {
        running->set(application);
        if (setup) setup(std::move(application));
    };
    return shell::run(assemble_shell_config(*config, options, std::move(arguments), states, std::move(automation)));
}

}  // namespace app
