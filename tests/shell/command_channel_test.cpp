// Commands from a real page: every kind of answer arrives exactly as given,
// from the main thread or a worker, and no call is ever left hanging.
#include <gtest/gtest.h>

#include "window_harness.hpp"

namespace {

using nlohmann::json;
using shelltest::Harness;

TEST(CommandChannel, AnswersReachThePageExactly) {
    // settle turns each outcome into { value } or { error }, so a rejection does not end the
    // script. A rejection that is not an Error gets a marked text and fails its comparison. An
    // ArrayBuffer becomes a list of numbers, since JSON has no form for it. The calls run one
    // after another, so one left hanging would keep the report from being sent.
    Harness harness(R"(
        const settle = (promise) => promise.then(
            (value) => ({ value: value instanceof ArrayBuffer ? { bytes: Array.from(new Uint8Array(value)) } : value }),
            (error) => ({ error: error instanceof Error ? error.message : 'not an Error: ' + String(error) }));
        const out = {};
        out.echo = await settle(shell.invoke('echo', { text: 'Grüße \u2028 "q"', list: [1, 2.5, null, true], deep: { a: {} } }));
        out.noArgs = await settle(shell.invoke('echo'));
        out.reject = await settle(shell.invoke('reject', {}));
        out.bytes = await settle(shell.invoke('bytes', {}));
        out.emptyBytes = await settle(shell.invoke('empty_bytes', {}));
        out.worker = await settle(shell.invoke('worker', {}));
        out.dropped = await settle(shell.invoke('dropped', {}));
        out.throws = await settle(shell.invoke('throws', {}));
        out.twice = await settle(shell.invoke('twice', {}));
        out.unknown = await settle(shell.invoke('Echo', {}));
        out.badArgs = await settle(shell.invoke('echo', [1, 2]));
        out.uncloneable = await settle(shell.invoke('echo', { big: 10n }));
        await report(out);
    )");
    // Sends the arguments back unchanged, so one comparison covers both directions of the channel.
    harness.commands["echo"] = [](shell::CommandCall& call, shell::Reply& reply) { reply.resolve(call.args); };
    harness.commands["reject"] = [](shell::CommandCall&, shell::Reply& reply) { reply.reject("Bad thing"); };
    harness.commands["bytes"] = [](shell::CommandCall&, shell::Reply& reply) {
        // Zeros at both ends and values from 128 up would be lost or altered if the bytes
        // travelled as text.
        reply.resolve_bytes({0, 1, 127, 128, 254, 255, 0});
    };
    harness.commands["empty_bytes"] = [](shell::CommandCall&, shell::Reply& reply) { reply.resolve_bytes({}); };
    harness.commands["worker"] = [](shell::CommandCall&, shell::Reply& reply) {
        // The reply is moved into the thread, so the handler returns with the call still open, and
        // that must not count as a missing answer. The lambda is mutable because it changes the
        // reply it holds.
        std::thread([reply = std::move(reply)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            reply.resolve("from a worker");
        }).detach();
    };
    // Neither answers nor keeps the reply. The page must get a rejection that names the command
    // instead of waiting forever.
    harness.commands["dropped"] = [](shell::CommandCall&, shell::Reply&) {};
    // The exception has to stop at the channel, and its what() text becomes the page's error.
    harness.commands["throws"] = [](shell::CommandCall&, shell::Reply&) { throw std::runtime_error("boom"); };
    // The first answer counts: the page gets 1, and both the second value and the late rejection
    // are ignored.
    harness.commands["twice"] = [](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(1);
        reply.resolve(2);
        reply.reject("late");
    };
    ASSERT_EQ(harness.run(), 0);
    // An ASSERT, as the lines below index the first report.
    ASSERT_EQ(harness.reports.size(), 1u);
    const json& out = harness.reports[0];

    EXPECT_EQ(out["echo"]["value"], json({{"text", "Grüße \u2028 \"q\""}, {"list", {1, 2.5, nullptr, true}}, {"deep", {{"a", json::object()}}}}));
    // A call without arguments reaches the handler as an empty object and not as null, so handlers
    // can look up keys directly.
    EXPECT_EQ(out["noArgs"]["value"], json::object());
    EXPECT_EQ(out["reject"]["error"], "Bad thing");
    EXPECT_EQ(out["bytes"]["value"]["bytes"], json({0, 1, 127, 128, 254, 255, 0}));
    EXPECT_EQ(out["emptyBytes"]["value"]["bytes"], json::array());
    EXPECT_EQ(out["worker"]["value"], "from a worker");
    EXPECT_EQ(out["dropped"]["error"], "The command dropped ended without an answer.");
    EXPECT_EQ(out["throws"]["error"], "boom");
    EXPECT_EQ(out["twice"]["value"], 1);
    // Command names are matched with their case, so "Echo" does not find "echo".
    EXPECT_EQ(out["unknown"]["error"], "Unknown command: Echo");
    EXPECT_EQ(out["badArgs"]["error"], "The arguments of echo must be an object.");
    // JSON cannot hold a BigInt such as 10n, so the call fails before it is sent. rfind from
    // position 0 returns 0 exactly when the text starts with the prefix; what follows the colon is
    // left open.
    EXPECT_EQ(out["uncloneable"]["error"].get<std::string>().rfind("The arguments of echo cannot be sent: ", 0), 0u);
}

TEST(CommandChannel, ManyCallsFromWorkersAreEachAnsweredOnce) {
    // Starts 200 calls at once. Promise.all keeps the order of the calls and not that of the
    // answers, so a reply given to the wrong call shows up as a wrong square at its index.
    Harness harness(R"(
        const answers = await Promise.all(Array.from({ length: 200 }, (_, i) => shell.invoke('square', { n: i })));
        await report(answers);
    )");
    harness.commands["square"] = [](shell::CommandCall& call, shell::Reply& reply) {
        const int n = call.args["n"].get<int>();
        std::thread([n, reply = std::move(reply)]() mutable {
            // Spreads the delays to mix up the order of the answers: n = 1 waits 1919 microseconds
            // and n = 2 waits 838, so the second can overtake the first.
            std::this_thread::sleep_for(std::chrono::microseconds((n * 7919) % 3000));
            reply.resolve(n * n);
        }).detach();
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(harness.reports.size(), 1u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(harness.reports[0][i], i * i);
}

}  // namespace

namespace {

TEST(CommandChannel, AnAnswerForADestroyedWindowIsDroppedWithoutHarm) {
    // Both windows load the same script, and the query string picks the branch. The second leaves
    // a call open; the first just says it is ready and is made to report at the end.
    shelltest::Harness harness(R"(
        if (location.search === '?second') {
            shell.invoke('slow', {}).catch(() => {});
        } else {
            await shell.invoke('first_ready');
        }
    )");
    harness.config.windows.push_back(shell::WindowSpec{"second", "Second", 320, 240, 0, 0, "index.html?second"});
    harness.config.windows.back().incognito = true;
    // Held by shared pointers because the handlers and advance are copied, and the copies have to
    // see the same state.
    auto pending = std::make_shared<std::optional<shell::Reply>>();
    auto first_ready = std::make_shared<bool>(false);
    // Both commands call this, and they may arrive in either order. The first finds a condition
    // unmet and returns; the second goes on.
    auto advance = [&harness, pending, first_ready] {
        if (!*first_ready || !pending->has_value()) return;
        // Both calls are in: destroy the second window, then answer it.
        harness.app->post([&harness, pending] {
            // Takes the window away while its call is still unanswered.
            gtk_widget_destroy(GTK_WIDGET(shelltest::find_window_by_page("?second")));
            // Answers from a worker 100 ms after the destruction, then destroys the reply as well.
            // Another 200 ms leave time for harm to show before the first window is asked to
            // report.
            std::thread([&harness, pending] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                (*pending)->resolve("too late");
                pending->reset();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                // A report that gets through proves that the program, the channel and the other
                // page all still work.
                harness.app->evaluate("main", "window.__oxaShell.invoke('report', { value: 'first still alive' })");
            }).detach();
        });
    };
    harness.commands["slow"] = [pending, advance](shell::CommandCall&, shell::Reply& reply) {
        // Stored before advance runs, since advance tests whether a reply is there.
        pending->emplace(std::move(reply));
        advance();
    };
    harness.commands["first_ready"] = [first_ready, advance](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        *first_ready = true;
        advance();
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.reports.at(0), "first still alive");
}

}  // namespace
