// The web view's context menu: nothing that reloads, navigates or inspects
// the page; on the page itself no menu at all, in a text field only editing.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

#include "window_harness.hpp"

namespace {

using nlohmann::json;
using shelltest::Harness;

// Right-clicks the page at (x, y) with XTest.
void right_click(int x, int y) {
    GtkWindow* window = shelltest::find_window_by_page("/index.html");
    // Takes the web view's own GDK window, so that x and y count from the corner of the page and
    // not from the window's frame.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(shelltest::view_of(window)));
    gint origin_x = 0;
    gint origin_y = 0;
    gdk_window_get_origin(gdk, &origin_x, &origin_y);
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    // XTest wants positions on the whole screen, hence the added origin: with the view at (40,
    // 60), a click at (350, 310) goes to (390, 370).
    XTestFakeMotionEvent(display, -1, origin_x + x, origin_y + y, CurrentTime);
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    // Xlib buffers requests; without the flush the click could wait until something else sends the
    // buffer.
    XFlush(display);
}

// The labels of the items of every visible menu.
std::vector<std::string> visible_menu_items() {
    std::vector<std::string> labels;
    // An open GTK menu sits in a toplevel window of its own, so walking the toplevels finds it.
    // The list belongs to the caller but the windows in it do not, so the list alone is freed.
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
        // The child may be null and has to be tested first. Visibility is read from the toplevel,
        // because a menu that was closed can remain in the list.
        if (!child || !GTK_IS_MENU(child) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
        GList* entries = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* entry = entries; entry; entry = entry->next) {
            if (GTK_IS_MENU_ITEM(entry->data) && !GTK_IS_SEPARATOR_MENU_ITEM(entry->data)) {
                const gchar* label = gtk_menu_item_get_label(GTK_MENU_ITEM(entry->data));
                // A null label becomes an empty string, as std::string cannot be built from a null
                // pointer.
                labels.emplace_back(label ? label : "");
            }
        }
        g_list_free(entries);
    }
    g_list_free(windows);
    return labels;
}

TEST(ContextMenu, OnlyEditingEntriesAndNoneOnThePage) {
    // The field first: once its menu has shown, menus are known to work, and
    // the page's own click must show none.
    Harness harness(R"(
        document.body.innerHTML = '<input id="field" value="some text" style="position:absolute;left:300px;top:300px;width:200px">';
        const field = document.getElementById('field');
        field.focus();
        field.select();
        await shell.invoke('click', { x: 350, y: 310 });
        let items = [];
        for (let i = 0; i < 100 && items.length === 0; i += 1) {
            await sleep(50);
            items = await shell.invoke('look', {});
        }
        await shell.invoke('escape');
        await sleep(300);
        await shell.invoke('click', { x: 100, y: 100 });
        await sleep(700);
        await report({ field: items, page: await shell.invoke('look', {}), href: location.href });
    )");
    harness.commands["click"] = [](shell::CommandCall& call, shell::Reply& reply) {
        // The click travels through the X server, so the menu opens some time after this handler
        // has returned; that is why the page keeps asking.
        reply.resolve(nullptr);
        right_click(call.args["x"].get<int>(), call.args["y"].get<int>());
    };
    harness.commands["look"] = [](shell::CommandCall&, shell::Reply& reply) { reply.resolve(visible_menu_items()); };
    harness.commands["escape"] = [](shell::CommandCall&, shell::Reply& reply) {
        GtkWindow* window = shelltest::find_window_by_page("/index.html");
        Display* display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(GTK_WIDGET(window)));
        // XTest takes key codes, which depend on the keyboard mapping, so the code for Escape is
        // looked up on this display.
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Escape), False, CurrentTime);
        XFlush(display);
        reply.resolve(nullptr);
    };
    ASSERT_EQ(harness.run(), 0);
    const json& out = harness.reports.at(0);
    const auto field = out["field"].get<std::vector<std::string>>();
    // Without this check an empty list would pass the loop below without testing anything.
    EXPECT_FALSE(field.empty());
    for (const auto& label : field) {
        for (const char* forbidden : {"Reload", "Back", "Forward", "Stop", "Inspect", "Open", "Download"}) {
            // Searches inside the label, so longer entries such as "Open Link" are caught as well.
            EXPECT_EQ(label.find(forbidden), std::string::npos) << label;
        }
    }
    EXPECT_EQ(out["page"], json::array()) << "a plain page area offers back, forward and reload only";
    // The address is unchanged after both clicks, so neither of them navigated the page away.
    EXPECT_EQ(out["href"], "oxapaint://localhost/index.html");
}

}  // namespace
