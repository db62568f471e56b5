/*
 * Plays the page for a Bridge by answering its scripts through a responder the test supplies.
 * take_script parses a script, records the call and queues it; the worker in run takes calls off
 * the queue, asks the responder and delivers the reply to the attached Bridge. The queue, the
 * record and the weak Bridge pointer sit in one shared State behind its mutex. attach has to come
 * before the first script, or the reply has nowhere to go.
 */
#include "page_simulator.hpp"

namespace testing_support {

std::optional<PageCall> parse_page_script(const std::string& script) {
    constexpr std::string_view prefix = "window.__oxapaintAutomation.run(";
    if (!script.starts_with(prefix) || !script.ends_with(')')) return std::nullopt;
    const auto inner = script.substr(prefix.size(), script.size() - prefix.size() - 1);
    // Brackets turn the argument list into one JSON array: 7, "undo", {} becomes [7, "undo", {}].
    // With exceptions turned off, bad input gives a value that is not an array and fails the next
    // check.
    const auto parts = nlohmann::json::parse("[" + inner + "]", nullptr, false);
    if (!parts.is_array() || parts.size() != 3 || !parts[0].is_number_unsigned() || !parts[1].is_string()) {
        return std::nullopt;
    }
    return PageCall{parts[0].get<std::uint64_t>(), parts[1].get<std::string>(), parts[2]};
}

// The thread captures the shared state and not this, so it can go on after the simulator is gone.
PageSimulator::PageSimulator(Responder responder)
    : state_(std::make_shared<State>(std::move(responder))), worker_([state = state_] { run(state); }) {}

PageSimulator::~PageSimulator() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->queued.notify_all();
    if (worker_.get_id() == std::this_thread::get_id()) {
        worker_.detach();  // the worker is unwinding a reply; it stops at its next wait
    } else {
        worker_.join();
    }
}

void PageSimulator::attach(const std::shared_ptr<automation::Bridge>& bridge) {
    const std::lock_guard lock(state_->mutex);
    state_->bridge = bridge;
}

std::optional<std::string> PageSimulator::take_script(const std::string& script) {
    auto call = parse_page_script(script);
    if (!call) return "unreadable script: " + script;
    {
        const std::lock_guard lock(state_->mutex);
        state_->seen.push_back(*call);
        state_->queue.push_back(std::move(*call));
    }
    state_->queued.notify_all();
    return std::nullopt;
}

std::vector<PageCall> PageSimulator::calls() const {
    const std::lock_guard lock(state_->mutex);
    return state_->seen;
}

void PageSimulator::run(const std::shared_ptr<State>& state) {
    for (;;) {
        PageCall call;
        std::weak_ptr<automation::Bridge> target;
        {
            std::unique_lock lock(state->mutex);
            state->queued.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            // Stopping is checked before the queue, so calls still waiting at destruction get no
            // reply.
            if (state->stopping) return;
            call = std::move(state->queue.front());
            state->queue.pop_front();
            target = state->bridge;
        }
        // The mutex is free here, so a responder may call back into the simulator, for example
        // calls(), without a deadlock.
        auto reply = state->responder(call);
        if (!reply) continue;
        if (auto bridge = target.lock()) bridge->deliver_reply(call.id, std::move(*reply));
    }
}

std::optional<std::string> FakePage::evaluate_in_main(std::string script) {
    // A refused script never reaches the simulator and so is absent from calls().
    if (refusal) return refusal;
    return simulator_.take_script(script);
}

nlohmann::json ok_reply(nlohmann::json value) {
    return {{"ok", true},
            {"value", std::move(value)},
            {"messages", nlohmann::json::array()},
            {"summary", {{"layer_count", 1}}}};
}

ReadyBridge make_ready_bridge(Responder responder, automation::BridgeOptions options, std::uint16_t port) {
    auto bridge = std::make_shared<automation::Bridge>(port, false, options);
    auto page = std::make_shared<FakePage>(std::move(responder));
    page->attach(bridge);
    bridge->set_page(page);
    bridge->mark_ready();
    return {bridge, page};
}

}  // namespace testing_support
