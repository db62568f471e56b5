// Events and script evaluation from any thread reach the page in the order
// they were posted, with their payloads exactly as sent.
#include <gtest/gtest.h>

#include "window_harness.hpp"

namespace {

using nlohmann::json;
using shelltest::Harness;

TEST(Events, EmitAndEvaluateFromWorkersArriveInPostingOrder) {
    // The second tick listener is removed before anything is sent, and removing it twice must do
    // no harm; were it still called, its entry would break the exact comparison below.
    Harness harness(R"(
        window.seen = [];
        await shell.listen('tick', ({ event, payload }) => { window.seen.push([event, payload.n]); });
        const unlisten = await shell.listen('tick', () => { window.seen.push(['removed listener']); });
        unlisten();
        unlisten();
        await shell.listen('done', ({ payload }) => report({ seen: window.seen, payload }));
        await shell.invoke('ready');
    )");
    // These values break when pasted naively into a script: a line separator, a closing script tag
    // and a __proto__ key, which has to arrive as plain data.
    const json payload = {{"text", "Grüße \u2028 </script>"}, {"__proto__", {{"polluted", true}}}, {"nested", {1, {{"x", nullptr}}}}};
    // Two threads post at once; the order they posted in is recorded under
    // the same lock that each post pair holds.
    auto posted = std::make_shared<std::vector<int>>();
    harness.commands["ready"] = [&harness, payload, posted](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        std::thread([app = harness.app, payload, posted] {
            std::mutex order;
            // One thread sends the even numbers, the other the odd ones, 100 each. The lock spans
            // all three calls, so tick i and eval i stay adjacent and posted matches the queue.
            auto poster = [&](int first) {
                for (int i = first; i < 200; i += 2) {
                    std::lock_guard lock(order);
                    app->emit("tick", {{"n", i}});
                    app->evaluate("main", "window.seen.push(['eval', " + std::to_string(i) + "])");
                    posted->push_back(i);
                }
            };
            std::thread a(poster, 0);
            std::thread b(poster, 1);
            // Both threads use the mutex on this stack, and done must be posted after their last
            // event.
            a.join();
            b.join();
            app->emit("not-listened", json::array());
            app->emit("done", payload);
        }).detach();
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(harness.reports.size(), 1u);
    const json& out = harness.reports[0];
    json expected = json::array();
    // Rebuilds the sequence from the recorded order: a posted 0, 1 gives tick 0, eval 0, tick 1,
    // eval 1.
    for (int i : *posted) {
        expected.push_back({"tick", i});
        expected.push_back({"eval", i});
    }
    EXPECT_EQ(out["seen"], expected);
    EXPECT_EQ(out["payload"], payload);
}

TEST(Events, EvaluateNamesOnlyExistingWindows) {
    Harness harness("await shell.invoke('ready');");
    std::optional<std::string> missing;
    std::optional<std::string> present;
    harness.commands["ready"] = [&](shell::CommandCall&, shell::Reply& reply) {
        // evaluate returns an error text, or nothing when the window exists and the script was
        // accepted.
        missing = harness.app->evaluate("other", "1");
        present = harness.app->evaluate("main", "window.__oxaShell.invoke('report', { value: 'evaluated' })");
        reply.resolve(nullptr);
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(missing, "The window other does not exist");
    EXPECT_FALSE(present.has_value());
    ASSERT_EQ(harness.reports.size(), 1u);
    EXPECT_EQ(harness.reports[0], "evaluated");
    // After the loop has ended nothing is queued any more.
    EXPECT_TRUE(harness.app->evaluate("main", "1").has_value());
    EXPECT_FALSE(harness.app->window_exists("main"));
}

}  // namespace
