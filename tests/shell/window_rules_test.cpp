// The window and the rules its page lives by: size from its WindowSpec, title from
// the page, a secure context on the page's own origin that nothing can
// navigate away from.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include "window_harness.hpp"

namespace {

using nlohmann::json;
using shelltest::Harness;

// The page changes its title step by step and calls "measure" after each change. The sleeps give a
// new title time to travel from the web process to the GTK window.
TEST(WindowRules, SizeMinimumSizeAndTitleFollowTheWindowSpecAndThePage) {
    Harness harness(R"(
        await sleep(100);
        await shell.invoke('measure', { step: 'loaded' });
        document.title = 'Renamed by the page';
        await sleep(100);
        await shell.invoke('measure', { step: 'renamed' });
        document.title = '';
        await sleep(100);
        await shell.invoke('measure', { step: 'emptied' });
        await report('done');
    )");
    json seen = json::object();
    // Runs while the page waits for the reply, so each snapshot belongs to its step. The window is
    // looked up by page address because its title is the very thing that changes.
    harness.commands["measure"] = [&](shell::CommandCall& call, shell::Reply& reply) {
        GtkWindow* window = shelltest::find_window_by_page("/index.html");
        GtkAllocation area{};
        gtk_widget_get_allocation(GTK_WIDGET(shelltest::view_of(window)), &area);
        XSizeHints hints{};
        long supplied = 0;
        // Reads the hints back from the X server, so the test sees what a window manager would see
        // and not what GTK was asked for. Without the PMinSize flag the minimum fields mean
        // nothing, and null is recorded.
        XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gtk_widget_get_window(GTK_WIDGET(window))),
                          GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window))), &hints, &supplied);
        seen[call.args["step"].get<std::string>()] = {
            {"title", gtk_window_get_title(window)},
            {"inner", {area.width, area.height}},
            {"min", (hints.flags & PMinSize) ? json({hints.min_width, hints.min_height}) : json(nullptr)},
            {"decorated_by_page", gtk_window_get_titlebar(window) != nullptr}};
        reply.resolve(nullptr);
    };
    ASSERT_EQ(harness.run(), 0);
    // The page's title and the WindowSpec's differ only in the case of one letter, "Shell test"
    // against "Shell Test", so these checks depend on an exact comparison.
    EXPECT_EQ(seen["loaded"]["title"], "Shell test");  // the page's own title
    EXPECT_EQ(seen["loaded"]["inner"], json({640, 480}));
    EXPECT_EQ(seen["loaded"]["min"], json({320, 240}));
    EXPECT_EQ(seen["loaded"]["decorated_by_page"], false);
    EXPECT_EQ(seen["renamed"]["title"], "Renamed by the page");
    EXPECT_EQ(seen["emptied"]["title"], "Shell Test");  // back to the WindowSpec title
}

// Facts about the page are sent through "before_leaving" first, and only then does the script try
// to navigate away.
TEST(WindowRules, ThePageIsASecureContextLockedToItsOrigin) {
    // The web address is tried at once, the file address 50 ms later, and the report follows at
    // 400 ms. If either navigation succeeded, the page and its timer would be gone, no report
    // would come, and the watchdog would end the run with 99.
    Harness harness(R"(
        const out = {
            origin: location.origin,
            href: location.href,
            secure: window.isSecureContext,
            subtle: typeof crypto.subtle?.digest === 'function',
            clipboard: typeof navigator.clipboard?.write === 'function',
            popup: window.open('oxapaint://localhost/index.html?popup') === null,
        };
        const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc'));
        out.sha256 = Array.from(new Uint8Array(digest).slice(0, 4));
        location.hash = '#inside';
        out.hash = location.hash;
        await shell.invoke('before_leaving', out);
        location.href = 'https://example.invalid/';
        setTimeout(() => { location.href = 'file:///etc/passwd'; }, 50);
        setTimeout(() => report({ href: location.href, stayed: true }), 400);
    )");
    json before;
    harness.commands["before_leaving"] = [&](shell::CommandCall& call, shell::Reply& reply) {
        before = call.args;
        reply.resolve(nullptr);
    };
    int visible_windows = 0;
    // Replaces the default handler, so it has to end the run itself. The windows are counted
    // before exit, while they still exist.
    harness.on_report = [&](const json&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            if (gtk_widget_get_visible(GTK_WIDGET(item->data))) ++visible_windows;
        }
        g_list_free(windows);
        harness.app->exit(0);
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(visible_windows, 1);  // the pop-up did not open
    EXPECT_EQ(before["href"], "oxapaint://localhost/index.html");
    EXPECT_EQ(before["secure"], true);
    EXPECT_EQ(before["subtle"], true);
    EXPECT_EQ(before["clipboard"], true);
    EXPECT_EQ(before["popup"], true);
    // The first four bytes of the well-known SHA-256 digest of "abc", which shows that
    // crypto.subtle really computes and is not merely present.
    EXPECT_EQ(before["sha256"], json({0xba, 0x78, 0x16, 0xbf}));
    EXPECT_EQ(before["hash"], "#inside");
    // Stops here if the count is wrong, since the next line reads the first report.
    ASSERT_EQ(harness.reports.size(), 1u);
    // A change of hash stays within the same document, so it is allowed and still shows after both
    // attempts to leave.
    EXPECT_EQ(harness.reports[0]["href"], "oxapaint://localhost/index.html#inside");
}

}  // namespace
