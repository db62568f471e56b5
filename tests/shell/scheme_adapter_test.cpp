// Custom schemes through the adapter: the handler sees the request as sent,
// runs off the main thread, and every request is finished exactly once
// whatever happens to the handler, the view or the program meanwhile.
#include <gtest/gtest.h>

#include <condition_variable>

#include "window_harness.hpp"

namespace {

using nlohmann::json;
using shelltest::Harness;

// A latch a test opens from another thread.
struct Gate {
    // The mutex guards both flags, and changed serves both directions: entered tells the test that
    // the handler is running, open lets the handler go on.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;

    // Waiting gives up the mutex, so release can take it meanwhile. The predicate covers spurious
    // wake-ups and a release that came first, in which case the call returns at once.
    void enter_and_wait() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    // The gate stays open afterwards, so later calls of enter_and_wait pass straight through.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Returns the body unchanged and the method and path as headers, so the page can report what the
// handler saw. The page's origin differs from the scheme's, so the browser needs
// Access-Control-Allow-Origin to let the script read the response.
shell::SchemeResponse echo(const shell::SchemeRequest& request) {
    shell::SchemeResponse response;
    response.headers = {{"Content-Type", "application/octet-stream"},
                        {"Access-Control-Allow-Origin", request.origin.value_or("")},
                        {"X-Method", request.method},
                        {"X-Path", request.path}};
    response.body = request.body;
    return response;
}

TEST(SchemeAdapter, SynchronousRequestsRoundTripBytesStatusAndHeaders) {
    // A synchronous XMLHttpRequest in a page cannot ask for an array buffer, so the bytes are read
    // as text: x-user-defined maps 128 to 255 onto U+F780 to U+F7FF, and masking with 255 restores
    // them. The large body has 3145735 bytes, below the limit of 4194304.
    Harness harness(R"(
        const post = (path, body, method = 'POST') => {
            const xhr = new XMLHttpRequest();
            xhr.open(method, 'oxa-test://localhost' + path, false);
            xhr.overrideMimeType('text/plain; charset=x-user-defined');
            xhr.send(body);
            const bytes = Uint8Array.from(xhr.responseText, (c) => c.charCodeAt(0) & 255);
            return { status: xhr.status, method: xhr.getResponseHeader('X-Method'), path: xhr.getResponseHeader('X-Path'),
                     type: xhr.getResponseHeader('Content-Type'), bytes };
        };
        const big = new Uint8Array(3 * 1024 * 1024 + 7);
        for (let i = 0; i < big.length; i += 1) big[i] = (i * 31 + (i >> 11)) & 255;
        const echoed = post('/call?x=1', big);
        let same = echoed.bytes.length === big.length;
        for (let i = 0; same && i < big.length; i += 1) same = echoed.bytes[i] === big[i];
        const small = post('/call', new Uint8Array([0, 255, 128, 10, 13]));
        const options = post('/call', null, 'OPTIONS');
        const thrown = post('/throw', new Uint8Array([1]));
        const tooBig = post('/call', new Uint8Array(4097));
        const status = post('/status', new Uint8Array(0));
        await report({
            same, length: echoed.bytes.length, method: echoed.method, path: echoed.path, type: echoed.type,
            small: Array.from(small.bytes), optionsStatus: options.status, optionsMethod: options.method,
            thrown: thrown.status, tooBig: tooBig.status, status: status.status, statusBody: status.bytes.length,
        });
    )");
    harness.config.schemes.push_back(shell::SchemeRegistration{
        "oxa-test",
        [](const shell::SchemeRequest& request) {
            // The exception is left to the adapter, which must turn it into a 500 answer.
            if (request.path == "/throw") throw std::runtime_error("handler failure");
            // Answers without a body; echo is bypassed, so the origin header is set here again.
            if (request.path == "/status") {
                shell::SchemeResponse response;
                response.status = 204;
                response.headers = {{"Access-Control-Allow-Origin", request.origin.value_or("")}};
                return response;
            }
            return echo(request);
        },
        4 * 1024 * 1024});
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(harness.reports.size(), 1u);
    const json& out = harness.reports[0];
    EXPECT_TRUE(out["same"].get<bool>()) << out["length"];
    EXPECT_EQ(out["method"], "POST");
    // The page asked for /call?x=1: the query is not part of path.
    EXPECT_EQ(out["path"], "/call");
    EXPECT_EQ(out["type"], "application/octet-stream");
    EXPECT_EQ(out["small"], json({0, 255, 128, 10, 13}));
    EXPECT_EQ(out["thrown"], 500);
    EXPECT_EQ(out["tooBig"], 200) << "4097 bytes is within this scheme's limit";
    EXPECT_EQ(out["status"], 204);
    EXPECT_EQ(out["statusBody"], 0);
    EXPECT_EQ(out["optionsStatus"], 200);
    // An explicit OPTIONS request reaches the handler too, as its echoed method shows.
    EXPECT_EQ(out["optionsMethod"], "OPTIONS");
}

TEST(SchemeAdapter, BodiesOverTheLimitAreRefusedWithoutRunningTheHandler) {
    // The limit is inclusive: 1024 bytes pass, 1025 are answered with 413.
    Harness harness(R"(
        const xhr = new XMLHttpRequest();
        xhr.open('POST', 'oxa-test://localhost/call', false);
        xhr.send(new Uint8Array(1025));
        const fits = new XMLHttpRequest();
        fits.open('POST', 'oxa-test://localhost/call', false);
        fits.send(new Uint8Array(1024));
        await report({ over: xhr.status, fits: fits.status });
    )");
    // Atomic because the handler runs off the main thread, shared because the handler keeps its
    // own copy.
    auto calls = std::make_shared<std::atomic<int>>(0);
    harness.config.schemes.push_back(shell::SchemeRegistration{"oxa-test",
                                                               [calls](const shell::SchemeRequest& request) {
                                                                   ++*calls;
                                                                   return echo(request);
                                                               },
                                                               1024});
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.reports.at(0), json({{"over", 413}, {"fits", 200}}));
    // The single call is the fitting request.
    EXPECT_EQ(*calls, 1);
}

TEST(SchemeAdapter, MainLoopKeepsRunningWhileAHandlerWorks) {
    Harness harness(R"(
        const started = performance.now();
        const xhr = new XMLHttpRequest();
        xhr.open('POST', 'oxa-test://localhost/slow', false);
        xhr.send(new Uint8Array([1]));
        await report({ status: xhr.status, waited: performance.now() - started });
    )");
    auto ticks = std::make_shared<std::atomic<int>>(0);
    harness.config.schemes.push_back(shell::SchemeRegistration{"oxa-test", [](const shell::SchemeRequest& request) {
                                                                   std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                                                   return echo(request);
                                                               }});
    harness.config.setup = [ticks](std::shared_ptr<shell::Application>) {
        // The timer runs on the main loop, so it can tick during the handler's sleep only if that
        // loop is free. A callback with captures would not convert to a C function pointer, so the
        // counter goes in as a raw pointer.
        g_timeout_add(20, +[](gpointer data) -> gboolean {
            ++*static_cast<std::atomic<int>*>(data);
            return G_SOURCE_CONTINUE;
        }, ticks.get());
    };
    int ticks_during = 0;
    harness.on_report = [&](const json&) {
        // Read before the exit, so the count ends with the report.
        ticks_during = *ticks;
        harness.app->exit(0);
    };
    ASSERT_EQ(harness.run(), 0);
    // The source is found by its data pointer and must be gone before the counter is.
    g_source_remove_by_user_data(ticks.get());
    EXPECT_EQ(harness.reports.at(0)["status"], 200);
    // The handler sleeps 400 ms; 350 leaves some room in the measurement. At 20 ms a tick, that
    // sleep alone allows about 20 ticks.
    EXPECT_GE(harness.reports.at(0)["waited"].get<double>(), 350.0);
    // The main thread ticked all along instead of waiting for the handler.
    EXPECT_GE(ticks_during, 10);
}

TEST(SchemeAdapter, RequestOfADestroyedViewIsFinishedWithoutHarm) {
    // The second window starts a request whose handler blocks; the window is
    // destroyed before the handler answers; the first window goes on.
    Harness harness(R"(
        if (location.search === '?second') {
            fetch('oxa-test://localhost/block', { method: 'POST', body: new Uint8Array([7]) }).catch(() => {});
        } else {
            await shell.invoke('first_ready');
        }
    )");
    // Both windows load the same page, and the query decides which branch of the script runs.
    harness.config.windows.push_back(shell::WindowSpec{"second", "Second", 320, 240, 0, 0, "index.html?second"});
    harness.config.windows.back().incognito = true;
    auto gate = std::make_shared<Gate>();
    harness.config.schemes.push_back(shell::SchemeRegistration{"oxa-test", [gate](const shell::SchemeRequest& request) {
                                                                   gate->enter_and_wait();
                                                                   return echo(request);
                                                               }});
    bool second_gone = false;
    harness.commands["first_ready"] = [&](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        shelltest::poll([&, gate] {
            {
                // The destruction must hit a request in progress, so the poll waits for entered.
                // This lock ends with its block; release takes the same mutex and would otherwise
                // deadlock.
                std::lock_guard lock(gate->mutex);
                if (!gate->entered) return false;
            }
            gtk_widget_destroy(GTK_WIDGET(shelltest::find_window_by_page("?second")));
            // Released after the window is gone, so the answer arrives for a view that no longer
            // exists.
            gate->release();
            // Let the answer come back and finish on the main thread, then end.
            g_timeout_add(300, +[](gpointer data) -> gboolean {
                auto* harness = static_cast<Harness*>(data);
                // The report has to come from the first page itself, which proves that its script
                // still runs.
                harness->app->evaluate("main", "window.__oxaShell.invoke('report', { value: 'first still alive' })");
                return G_SOURCE_REMOVE;
            }, &harness);
            return true;
        });
    };
    harness.on_report = [&](const json&) {
        // Asked while the loop still runs: once it has ended, even the main window no longer
        // exists and the check would prove nothing.
        second_gone = !harness.app->window_exists("second");
        harness.app->exit(0);
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.reports.at(0), "first still alive");
    EXPECT_TRUE(second_gone);
}

TEST(SchemeAdapter, ExitWhileAHandlerWorksEndsCleanly) {
    Harness harness(R"(
        fetch('oxa-test://localhost/block', { method: 'POST', body: new Uint8Array([7]) }).catch(() => {});
    )");
    auto gate = std::make_shared<Gate>();
    harness.config.schemes.push_back(shell::SchemeRegistration{"oxa-test", [gate](const shell::SchemeRequest& request) {
                                                                   gate->enter_and_wait();
                                                                   return echo(request);
                                                               }});
    harness.config.setup = [gate](std::shared_ptr<shell::Application> app) {
        std::thread([gate, app] {
            // Waits until the handler has entered, so the program ends with a request open.
            std::unique_lock lock(gate->mutex);
            gate->changed.wait(lock, [&] { return gate->entered; });
            // Unlocked before the exit, since holding the mutex would make the later release
            // deadlock.
            lock.unlock();
            app->exit(7);
            // The handler answers only after the loop has ended.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            gate->release();
        }).detach();
    };
    // The page never reports here; the value passed to exit comes back from run.
    EXPECT_EQ(harness.run(), 7);
}

}  // namespace
