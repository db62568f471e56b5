// The close button asks the page when it listens; a page that prevents the
// close keeps its window until it destroys it, and a page that does not
// listen, hung or died can never keep the window open.
#include <gtest/gtest.h>

#include <signal.h>

#include "window_harness.hpp"

namespace {

using nlohmann::json;
using shelltest::Harness;

// Sends the window manager's close request once the page has said "ready".
void close_when_ready(Harness& harness, int delay_ms = 0) {
    // The reply comes first so that the page's awaited call can finish. The close follows from a
    // timer, in a later turn of the main loop, and not from inside the command handler. delay_ms
    // is captured by value because the handler runs after this function has returned.
    harness.commands["ready"] = [delay_ms](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        g_timeout_add(delay_ms, +[](gpointer) -> gboolean {
            gtk_window_close(shelltest::find_window_by_page("/index.html"));
            return G_SOURCE_REMOVE;
        }, nullptr);
    };
}

using Clock = std::chrono::steady_clock;
// Gives the time as a double, so the limits below can be compared without rounding to whole
// seconds.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// run() returns once the main loop ends, so its return value also shows that the close went
// through.
TEST(CloseHandshake, WithoutAListenerTheCloseGoesThrough) {
    Harness harness("await shell.invoke('ready');");
    close_when_ready(harness);
    EXPECT_EQ(harness.run(), 0);
}

TEST(CloseHandshake, APreventingListenerKeepsTheWindowUntilThePageDestroysIt) {
    // The handler stays busy for 300 ms after preventing the close, then asks the program to look
    // at the window, and destroys it last. That order puts the look between the prevented close
    // and the destruction.
    Harness harness(R"(
        let requests = 0;
        await shell.onCloseRequested(async (event) => {
            event.preventDefault();
            requests += 1;
            await sleep(300);
            await shell.invoke('still_open', { requests });
            await shell.destroy();
        });
        await shell.invoke('ready');
    )");
    close_when_ready(harness);
    // Stays false if the page never sends still_open, so a window that closed too early fails the
    // test.
    bool open_after_request = false;
    harness.commands["still_open"] = [&](shell::CommandCall& call, shell::Reply& reply) {
        // Also checks that one close request reached the handler once.
        open_after_request = harness.app->window_exists("main") && call.args["requests"] == 1;
        reply.resolve(nullptr);
    };
    EXPECT_EQ(harness.run(), 0);
    EXPECT_TRUE(open_after_request);
}

TEST(CloseHandshake, AListenerThatDoesNotPreventLetsTheWindowClose) {
    // The first listener is removed again and would throw if it were still called. The second
    // sends its command after a 50 ms sleep, so the command arrives only if the window waits for
    // the asynchronous handler to finish before it closes.
    Harness harness(R"(
        const off = await shell.onCloseRequested(() => { throw new Error('removed handler ran'); });
        off();
        await shell.onCloseRequested(async () => { await sleep(50); shell.invoke('handler_ran'); });
        await shell.invoke('ready');
    )");
    close_when_ready(harness);
    bool handler_ran = false;
    harness.commands["handler_ran"] = [&](shell::CommandCall&, shell::Reply& reply) {
        handler_ran = true;
        reply.resolve(nullptr);
    };
    EXPECT_EQ(harness.run(), 0);
    EXPECT_TRUE(handler_ran);
}

TEST(CloseHandshake, AHungPageCannotKeepTheWindow) {
    Harness harness(R"(
        await shell.onCloseRequested((event) => event.preventDefault());
        await shell.invoke('ready');
        setTimeout(() => { for (;;) {} }, 0);
    )");
    // The 200 ms let the page enter its endless loop first. The request then meets a page that can
    // no longer run its listener or answer.
    close_when_ready(harness, 200);
    std::vector<int> pages;
    // Notes the process ids before the loop runs on, so that the check at the end is about these
    // very processes after their window is gone.
    harness.config.setup = [&](std::shared_ptr<shell::Application>) { pages = shelltest::web_processes(); };
    const auto start = Clock::now();
    EXPECT_EQ(harness.run(), 0);
    // A generous bound: the program has to give up on the silent page by itself, and well before a
    // test runner would.
    EXPECT_LT(seconds_since(start), 15.0);
    // The spinning web process does not outlive its window.
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(shelltest::processes_end(pages, std::chrono::seconds(5)));
}

TEST(CloseHandshake, ADeadPageCannotKeepTheWindow) {
    Harness harness(R"(
        await shell.onCloseRequested((event) => event.preventDefault());
        await shell.invoke('ready');
    )");
    // Sets its own "ready" instead of using close_when_ready, because the process has to be killed
    // between the reply and the closing.
    harness.commands["ready"] = [](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        g_timeout_add(100, +[](gpointer) -> gboolean {
            // A real crash: the web process is killed outright.
            for (int pid : shelltest::web_processes()) kill(pid, SIGKILL);
            return G_SOURCE_REMOVE;
        }, nullptr);
        // Asks again and again until the window is gone. Early requests may still reach the living
        // page, which prevents them; the ones after the kill must get through.
        shelltest::poll([] {
            GtkWindow* window = shelltest::find_window_by_page("/index.html");
            if (!window) return true;
            gtk_window_close(window);
            return false;
        });
    };
    const auto start = Clock::now();
    EXPECT_EQ(harness.run(), 0);
    EXPECT_LT(seconds_since(start), 15.0);
}

// No close request comes first: destroying the last window from the page is enough to end the
// loop.
TEST(CloseHandshake, DestroyFromThePageEndsTheLoopWithZero) {
    Harness harness("await shell.destroy();");
    EXPECT_EQ(harness.run(), 0);
}

}  // namespace

namespace {

TEST(CloseHandshake, EndingTheProgramWithAHungPageEndsItsWebProcess) {
    shelltest::Harness harness(R"(
        await shell.invoke('ready');
        setTimeout(() => { for (;;) {} }, 0);
    )");
    std::vector<int> pages;
    harness.commands["ready"] = [&](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        // Read while the page is alive, as it has just sent this command.
        pages = shelltest::web_processes();

        // A lambda that captures nothing is needed for the C callback, so the harness travels as
        // its data pointer. It stays valid because it lives in the test body until run() has
        // returned. The 200 ms let the page start spinning.
        g_timeout_add(200, +[](gpointer data) -> gboolean {
            static_cast<shelltest::Harness*>(data)->app->exit(0);
            return G_SOURCE_REMOVE;
        }, &harness);
    };
    EXPECT_EQ(harness.run(), 0);
    ASSERT_FALSE(pages.empty());
    // Leaving through exit skips the close request, and the spinning process still has to end
    // within five seconds.
    EXPECT_TRUE(shelltest::processes_end(pages, std::chrono::seconds(5)));
}

}  // namespace
