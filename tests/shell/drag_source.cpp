// A drag of files from another program, for the drop tests: shows a small
// window far from the target, presses on it with XTest, moves the pointer to
// the target and releases there (or moves back and releases at home with
// --away). Prints "ended" when GTK reports the drag over.
//
//   drag_source [--away] <x> <y> <uri>...
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Plan {
    bool away = false;
    int target_x = 0;
    int target_y = 0;
    int home_x = 1760;
    int home_y = 960;
    std::vector<std::string> uris;
    int step = 0;
    Display* display = nullptr;
};

void move(Plan& plan, int x, int y) {
    XTestFakeMotionEvent(plan.display, -1, x, y, CurrentTime);
    XFlush(plan.display);
}

// One step of the gesture every 30 ms: press at home, travel to the target
// in 20 moves, linger, then release there (or travel back first).
gboolean next_step(gpointer data) {
    auto& plan = *static_cast<Plan*>(data);
    const int travel = 20;
    const int s = plan.step++;
    auto along = [&](int i, int from_x, int from_y, int to_x, int to_y) {
        move(plan, from_x + (to_x - from_x) * i / travel, from_y + (to_y - from_y) * i / travel);
    };
    if (s == 0) {
        move(plan, plan.home_x, plan.home_y);
    } else if (s == 1) {
        XTestFakeButtonEvent(plan.display, 1, True, CurrentTime);
        XFlush(plan.display);
    } else if (s <= 1 + travel) {
        along(s - 1, plan.home_x, plan.home_y, plan.target_x, plan.target_y);
    } else if (s <= 6 + travel) {
        move(plan, plan.target_x + (s % 2), plan.target_y);  // hover a little
    } else if (plan.away && s <= 6 + 2 * travel) {
        along(s - 6 - travel, plan.target_x, plan.target_y, plan.home_x, plan.home_y);
    } else {
        XTestFakeButtonEvent(plan.display, 1, False, CurrentTime);
        XFlush(plan.display);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Plan plan;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--away") == 0) {
        plan.away = true;
        first = 2;
    }
    if (argc < first + 3) return 2;
    plan.target_x = std::atoi(argv[first]);
    plan.target_y = std::atoi(argv[first + 1]);
    for (int i = first + 2; i < argc; ++i) plan.uris.emplace_back(argv[i]);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
    gtk_window_move(GTK_WINDOW(window), plan.home_x - 60, plan.home_y - 60);
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(window, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
    g_signal_connect(window, "drag-data-get",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer p) {
                         auto& plan = *static_cast<Plan*>(p);
                         std::vector<gchar*> list;
                         for (auto& uri : plan.uris) list.push_back(uri.data());
                         list.push_back(nullptr);
                         gtk_selection_data_set_uris(data, list.data());
                     }),
                     &plan);
    g_signal_connect(window, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) {
                         std::printf("ended\n");
                         std::fflush(stdout);
                         // Let the drop's last messages reach the target first.
                         g_timeout_add(300, +[](gpointer) -> gboolean {
                             gtk_main_quit();
                             return G_SOURCE_REMOVE;
                         }, nullptr);
                     }),
                     nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer p) -> gboolean {
                         auto& plan = *static_cast<Plan*>(p);
                         plan.display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(widget));
                         g_timeout_add(30, next_step, &plan);
                         return FALSE;
                     }),
                     &plan);
    g_timeout_add_seconds(15, +[](gpointer) -> gboolean {
        std::printf("timeout\n");
        std::exit(1);
    }, nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
