// The Bridge's page calls: the ready wait, the failures in step order, the
// id sequence, time-outs and many calls at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "automation/bridge.hpp"
#include "support/page_simulator.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
using testing_support::FakePage;
using testing_support::PageCall;

namespace {

// Tests the calls that automation makes into the editor page. call_page waits for the ready mark,
// sends the page a script that carries an id, and blocks until deliver_reply brings that id or the
// time runs out. Simulated pages take the window's place: with echo the page returns the arguments
// as its value, a handler that returns nothing leaves the call open, and ReversingPage holds its
// answers until every call is in. short_waits sets the two limits, so that failures come quickly.
automation::BridgeOptions short_waits(std::chrono::nanoseconds ready, std::chrono::nanoseconds reply) {
    automation::BridgeOptions options;
    options.ready_timeout = ready;
    options.reply_timeout = reply;
    return options;
}

std::optional<json> echo(const PageCall& call) { return testing_support::ok_reply(call.arguments); }

TEST(Bridge, ScriptNamesTheIdCommandAndSortedArguments) {
    // The command is written as a JSON string, which escapes its quote. nlohmann's default object
    // keeps its keys sorted, so "a" comes before "b" whatever the input order, and é stays as
    // UTF-8.
    EXPECT_EQ(automation::page_call_script(12, "draw\"line", json::parse(R"({"b":1,"a":"é\n"})")),
              "window.__oxapaintAutomation.run(12, \"draw\\\"line\", {\"a\":\"é\\n\",\"b\":1})");
}

TEST(Bridge, WaitsForALatePage) {
    auto bridge = std::make_shared<automation::Bridge>(1, false, short_waits(10s, 10s));
    auto page = std::make_shared<FakePage>(echo);
    page->attach(bridge);
    bridge->set_page(page);
    std::thread late([&] {
        // Long enough for the call below to be waiting already, as a rule, and far inside its
        // 10-second limit, so the ready mark has to wake it.
        std::this_thread::sleep_for(50ms);
        bridge->mark_ready();
    });
    const auto answer = bridge->call_page("get_state", {{"n", 1}});
    // Joined before the assertion, because ASSERT_TRUE returns on failure and destroying a thread
    // that is still joinable ends the program.
    late.join();
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(answer.value().value, json({{"n", 1}}));
}

TEST(Bridge, FailuresInStepOrder) {
    // Never ready.
    {
        automation::Bridge bridge(1, false, short_waits(20ms, 1s));
        EXPECT_EQ(bridge.call_page("fill", json::object()).error(), "Oxa Paint's window did not finish loading");
    }
    // Ready, but no application handle yet.
    {
        automation::Bridge bridge(1, false, short_waits(20ms, 1s));
        bridge.mark_ready();
        EXPECT_EQ(bridge.call_page("fill", json::object()).error(), "Oxa Paint is still starting");
    }
    // The window is gone.
    {
        auto ready = testing_support::make_ready_bridge(echo, short_waits(20ms, 1s));
        ready.page->alive = false;
        EXPECT_EQ(ready.bridge->call_page("fill", json::object()).error(), "Oxa Paint's window is closed");
        // The closed window is noticed before anything is sent, so the page saw no script.
        EXPECT_TRUE(ready.page->calls().empty());
    }
    // The shell refuses the script.
    {
        auto ready = testing_support::make_ready_bridge(echo, short_waits(20ms, 1s));
        ready.page->refusal = "no web view";
        EXPECT_EQ(ready.bridge->call_page("fill", json::object()).error(), "Could not reach the page: no web view");
        // A refused script can never be answered, so its waiting entry must go at once and not
        // linger.
        EXPECT_EQ(ready.bridge->pending_replies(), 0u);
    }
}

TEST(Bridge, ALateReplyIsDiscarded) {
    auto ready = testing_support::make_ready_bridge([](const PageCall&) { return std::nullopt; },
                                                    short_waits(1s, 30ms));
    // The limit is printed in seconds with its fraction: 30 ms reads as 0.03s.
    EXPECT_EQ(ready.bridge->call_page("fill", json::object()).error(), "Timed out after 0.03s waiting for fill");
    EXPECT_EQ(ready.bridge->pending_replies(), 0u);
    // The id is a real one, taken from the call the page received, but its entry went with the
    // time-out. The reply must find nothing to answer and leave no new entry.
    ready.bridge->deliver_reply(ready.page->calls().at(0).id, testing_support::ok_reply(1));  // no effect
    EXPECT_EQ(ready.bridge->pending_replies(), 0u);
}

TEST(Bridge, WholeSecondsAreNamedWithoutAFraction) {
    auto ready = testing_support::make_ready_bridge([](const PageCall&) { return std::nullopt; }, short_waits(1s, 1s));
    EXPECT_EQ(ready.bridge->call_page("export", json::object()).error(), "Timed out after 1s waiting for export");
}

TEST(Bridge, RequestsAndBlobsShareOneIdSequence) {
    auto ready = testing_support::make_ready_bridge(echo);
    ASSERT_TRUE(ready.bridge->call_page("a", json::object()).ok());
    const auto blob = ready.bridge->store_blob({1, 2, 3});
    ASSERT_TRUE(ready.bridge->call_page("b", json::object()).ok());
    const auto calls = ready.page->calls();
    // One counter serves both kinds: the first call takes 1, the blob 2 and the second call 3, so
    // a number never means both a call and a blob.
    EXPECT_EQ(calls.at(0).id, 1u);
    EXPECT_EQ(blob, 2u);
    EXPECT_EQ(calls.at(1).id, 3u);

    const auto taken = ready.bridge->take_blob(blob);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(taken.value(), (std::vector<std::uint8_t>{1, 2, 3}));
    // Taking a blob removes it, so the same id works only once.
    EXPECT_EQ(ready.bridge->take_blob(blob).error(), "No pending image 2");
}

// Holds every call until all have arrived, then answers them last first.
class ReversingPage final : public automation::Page {
public:
    explicit ReversingPage(std::size_t expected) : expected_(expected) {}
    // Weak, so that the page does not keep the bridge alive. It must be set before the last
    // expected call arrives, since the answers go through it.
    std::weak_ptr<automation::Bridge> bridge;

    std::optional<std::string> evaluate_in_main(std::string script) override {
        auto call = testing_support::parse_page_script(script);
        // A returned text reports that the script could not be run, while nullopt means it was
        // taken and says nothing of the answer.
        if (!call) return "unreadable";
        std::vector<PageCall> all;
        {
            const std::lock_guard lock(mutex_);
            calls_.push_back(*call);
            // With 50 expected, the first 49 calls leave here unanswered; the one that completes
            // the set goes on to answer them all.
            if (calls_.size() < expected_) return std::nullopt;
            all = calls_;
        }
        // Answers from a thread of its own, so the last caller gets back from this function and
        // the replies do not arrive from inside its own call. The list is copied into the thread,
        // which may outlast this call.
        std::thread([all, weak = bridge] {
            const auto target = weak.lock();
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                target->deliver_reply(it->id, testing_support::ok_reply(it->arguments["n"]));
            }
        }).detach();
        return std::nullopt;
    }
    bool main_window_alive() override { return true; }
    std::optional<std::filesystem::path> executable_path() override { return std::nullopt; }
    std::optional<std::filesystem::path> resource_folder() override { return std::nullopt; }

private:
    std::size_t expected_;
    std::mutex mutex_;
    std::vector<PageCall> calls_;
};

TEST(Bridge, ManyCallsAnsweredOutOfOrderEachGetTheirOwn) {
    // call_page blocks until its reply comes and the page stays silent until all 50 calls are in,
    // so each call needs its own thread.
    constexpr int CALLS = 50;
    auto bridge = std::make_shared<automation::Bridge>(1, false, short_waits(10s, 20s));
    auto page = std::make_shared<ReversingPage>(CALLS);
    page->bridge = bridge;
    bridge->set_page(page);
    bridge->mark_ready();

    std::vector<std::thread> callers;
    std::atomic<int> right{0};
    for (int n = 0; n < CALLS; ++n) {
        // n is captured by copy, as the loop moves on while the threads run. The rest is shared by
        // reference and stays valid until the joins below.
        callers.emplace_back([&, n] {
            const auto answer = bridge->call_page("fill", {{"n", n}});
            // A caller that got another caller's n is not counted, so mixed-up ids show as a total
            // below 50.
            if (answer.ok() && answer.value().value == n) ++right;
        });
    }
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(right.load(), CALLS);
    EXPECT_EQ(bridge->pending_replies(), 0u);
}

TEST(Bridge, TheFirstApplicationHandleStays) {
    automation::Bridge bridge(1, false);
    EXPECT_FALSE(bridge.app_started());
    auto first = std::make_shared<FakePage>(echo);
    auto second = std::make_shared<FakePage>(echo);
    bridge.set_page(first);
    bridge.set_page(second);
    // The second set_page has no effect, so calls keep going to the page they started with.
    EXPECT_EQ(bridge.page(), first.get());
    EXPECT_TRUE(bridge.app_started());
}

}  // namespace
