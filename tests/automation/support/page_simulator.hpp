// Stands in for the page's automation registry: takes the scripts the
// Bridge evaluates, runs them one at a time in arrival order on its own
// thread, and answers through Bridge::deliver_reply as the page would
// through automation_reply.
//
// The Bridge owns its page, and the worker holds the Bridge while it
// delivers a reply, so the worker may drop the last reference and destroy
// the simulator itself. Its queue therefore lives in state the worker
// shares, and a simulator destroyed on its own worker lets that thread end
// on its own instead of joining itself.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/bridge.hpp"

namespace testing_support {

struct PageCall {
    std::uint64_t id = 0;
    std::string command;
    nlohmann::json arguments;
};

// The AutomationReply for a call, or nothing to leave it unanswered.
using Responder = std::function<std::optional<nlohmann::json>(const PageCall& call)>;

// Parses "window.__oxapaintAutomation.run(id, "name", {...})".
std::optional<PageCall> parse_page_script(const std::string& script);

class PageSimulator {
public:
    explicit PageSimulator(Responder responder);
    ~PageSimulator();

    void attach(const std::shared_ptr<automation::Bridge>& bridge);

    // What the Bridge hands to the window; an unreadable script is an error.
    std::optional<std::string> take_script(const std::string& script);

    std::vector<PageCall> calls() const;

private:
    struct State {
        explicit State(Responder answer) : responder(std::move(answer)) {}
        Responder responder;
        std::weak_ptr<automation::Bridge> bridge;
        std::mutex mutex;
        std::condition_variable queued;
        std::deque<PageCall> queue;
        std::vector<PageCall> seen;
        bool stopping = false;
    };
    static void run(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::thread worker_;
};

// automation::Page over a PageSimulator.
class FakePage final : public automation::Page {
public:
    explicit FakePage(Responder responder) : simulator_(std::move(responder)) {}

    void attach(const std::shared_ptr<automation::Bridge>& bridge) { simulator_.attach(bridge); }

    std::optional<std::string> evaluate_in_main(std::string script) override;
    bool main_window_alive() override { return alive; }
    std::optional<std::filesystem::path> executable_path() override { return executable; }
    std::optional<std::filesystem::path> resource_folder() override { return resources; }

    std::vector<PageCall> calls() const { return simulator_.calls(); }

    bool alive = true;
    std::optional<std::string> refusal;  // evaluate fails with this text
    std::optional<std::filesystem::path> executable = std::filesystem::path("/opt/oxapaint/bin/oxapaint");
    std::optional<std::filesystem::path> resources;

private:
    PageSimulator simulator_;
};

// {"ok": true, "value": value, "messages": [], "summary": {...}}
nlohmann::json ok_reply(nlohmann::json value);

// A Bridge that is ready, with a FakePage attached.
struct ReadyBridge {
    std::shared_ptr<automation::Bridge> bridge;
    std::shared_ptr<FakePage> page;
};
ReadyBridge make_ready_bridge(Responder responder, automation::BridgeOptions options = {}, std::uint16_t port = 1);

}  // namespace testing_support
