// Files dragged from another program onto the window reach the page as
// paths through onDragDropEvent, and the view never navigates to them.
#include <gtest/gtest.h>

#include <cstdio>

#include "window_harness.hpp"

namespace {

using nlohmann::json;
using shelltest::Harness;

// Runs the drag source towards the page's point (x, y); true when it ended.
bool drag_to(int x, int y, bool away) {
    // XTest moves the pointer in screen coordinates, so the view's origin is added: with the view
    // at 100, 50 the page point 300, 200 becomes 400, 250.
    GtkWindow* window = shelltest::find_window_by_page("/index.html");
    gint origin_x = 0;
    gint origin_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(shelltest::view_of(window))), &origin_x, &origin_y);
    // The quotes keep the shell from interpreting the URIs. The https one names no local file and
    // must not show up among the paths.
    const std::string command = std::string(DRAG_SOURCE) + (away ? " --away " : " ") + std::to_string(origin_x + x) +
                                " " + std::to_string(origin_y + y) +
                                " 'file:///tmp/dropped%20picture.png' 'https://example.com/not-a-file.png'"
                                " 'file:///tmp/second.PNG'";
    FILE* pipe = popen(command.c_str(), "r");
    char line[64] = {};
    // Blocks until the helper prints its first line; its timeout message or an early end of output
    // counts as failure.
    const bool ended = pipe && fgets(line, sizeof line, pipe) && std::string(line) == "ended\n";
    if (pipe) pclose(pipe);
    return ended;
}

// Polls up to 200 times 25 ms, about five seconds, for the closing event, then waits 200 ms more
// so that a late extra event would still be recorded.
const char* const kPage = R"(
    window.drops = [];
    await shell.onDragDropEvent(({ payload }) => window.drops.push(payload));
    await shell.invoke('ready');
    for (let i = 0; i < 200 && !window.drops.some((d) => d.type === 'drop' || d.type === 'leave'); i += 1) await sleep(25);
    await sleep(200);
    await report({ drops: window.drops, href: location.href });
)";

TEST(Drop, DroppedFilesReachThePageAsPaths) {
    Harness harness(kPage);
    bool ended = false;
    std::thread drag;
    harness.commands["ready"] = [&](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        // The drag runs in its own process while this loop keeps serving the window.
        drag = std::thread([&] { ended = drag_to(300, 200, false); });
    };
    ASSERT_EQ(harness.run(), 0);
    // The thread is not joinable if the page never called ready. Joining also makes sure that
    // ended has been written before it is read.
    if (drag.joinable()) drag.join();
    EXPECT_TRUE(ended);
    const json& out = harness.reports.at(0);
    EXPECT_EQ(out["href"], "oxapaint://localhost/index.html");
    const json& drops = out["drops"];
    ASSERT_GE(drops.size(), 2u) << drops.dump();
    EXPECT_EQ(drops.front()["type"], "enter");
    const json& drop = drops.back();
    EXPECT_EQ(drop["type"], "drop");
    EXPECT_EQ(drop["paths"], json({"/tmp/dropped picture.png", "/tmp/second.PNG"}));
    // The helper wobbles by one pixel while hovering, hence the tolerance.
    EXPECT_NEAR(drop["position"]["x"].get<double>(), 300, 2);
    EXPECT_NEAR(drop["position"]["y"].get<double>(), 200, 2);
    // GTK signals drag-leave before a drop as well, and the page must not see that one.
    for (const auto& event : drops) EXPECT_NE(event["type"], "leave") << drops.dump();
}

TEST(Drop, ADragThatLeavesAgainEndsWithLeaveAndNoDrop) {
    Harness harness(kPage);
    bool ended = false;
    std::thread drag;
    harness.commands["ready"] = [&](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        // With away set, the helper reaches the view, travels back and releases over its own
        // window.
        drag = std::thread([&] { ended = drag_to(300, 200, true); });
    };
    ASSERT_EQ(harness.run(), 0);
    if (drag.joinable()) drag.join();
    EXPECT_TRUE(ended);
    const json& drops = harness.reports.at(0)["drops"];
    ASSERT_GE(drops.size(), 2u) << drops.dump();
    EXPECT_EQ(drops.front()["type"], "enter");
    EXPECT_EQ(drops.back()["type"], "leave");
    for (const auto& event : drops) EXPECT_NE(event["type"], "drop") << drops.dump();
}

}  // namespace
