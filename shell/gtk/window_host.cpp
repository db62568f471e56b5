// One window and its web view, with the rules its page lives by: the page
// origin only, no reload from a context menu, no developer tools, native
// script dialogs, dropped files as paths, and a close button that asks the
// page but can never be blocked by a page that hung or died.
#include <iostream>

#include "runtime.hpp"
#include "shell/text.hpp"

namespace shell::gtk {

namespace {

// How long a page gets to say whether it takes charge of a close request
// before it counts as hung and the window closes anyway.
constexpr guint kCloseAnswerMs = 5000;

// The last return covers a reason outside the listed ones, such as one added by a later WebKit.
const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "ran out of memory";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended";
    }
    return "ended";
}

// The two about: addresses are compared whole, so "about:blank#x" is refused. They let the page
// have empty and srcdoc frames, which have no address on the origin.
bool allowed_navigation(const std::string& origin, const char* uri) {
    if (uri == nullptr) return false;
    const std::string_view target(uri);
    return is_on_origin(target, origin) || target == "about:blank" || target == "about:srcdoc";
}

// Editing entries stay; everything that navigates, reloads, downloads or
// inspects goes.
bool editing_action(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING: return true;
        default: return false;
    }
}

// Removes separators at the ends and in pairs after the filtering.
void tidy_separators(WebKitContextMenu* menu) {
    bool previous_was_separator = true;
    for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
        WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
        const bool separator = webkit_context_menu_item_is_separator(item);
        if (separator && previous_was_separator) {
            // The next item slides into position i, so i must not advance after a removal.
            webkit_context_menu_remove(menu, item);
            continue;
        }
        previous_was_separator = separator;
        ++i;
    }
    const guint count = webkit_context_menu_get_n_items(menu);
    if (count > 0) {
        WebKitContextMenuItem* last = webkit_context_menu_get_item_at_position(menu, count - 1);
        if (webkit_context_menu_item_is_separator(last)) webkit_context_menu_remove(menu, last);
    }
}

// Returns a new reference the caller must release, or null when the icon is unset or its size does
// not fit. A 64 by 64 icon needs exactly 64 * 64 * 4 = 16384 bytes, in rows of 256. The factors
// are widened to size_t first, so the product is not computed in int.
GdkPixbuf* icon_pixbuf(const Icon& icon) {
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
        return nullptr;
    }
    // g_bytes_new copies the pixels, so the pixbuf does not depend on the Icon staying alive.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
    g_bytes_unref(bytes);
    return pixbuf;
}

// The target list belongs to the drag context and is not freed; each atom name is a new string and
// is freed before the function can return.
bool offers_uri_list(GdkDragContext* context) {
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
        const bool uri_list = g_strcmp0(name, "text/uri-list") == 0;
        g_free(name);
        if (uri_list) return true;
    }
    return false;
}

// A drag of files from another program; drags inside the page stay WebKit's.
bool external_file_drag(GdkDragContext* context) {
    // GTK knows the source widget only for drags that began in this program, so null means the
    // drag came from outside.
    return gtk_drag_get_source_widget(context) == nullptr && offers_uri_list(context);
}

}  // namespace

// The signal handlers, with access to the host's private parts.
struct WindowSignals {
    static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) {
        // TRUE stops GTK from destroying the window by itself; closing is then up to WindowHost,
        // possibly after the page has answered.
        return static_cast<WindowHost*>(data)->on_delete_event() ? TRUE : FALSE;
    }

    static void destroyed(GtkWidget*, gpointer data) { static_cast<WindowHost*>(data)->on_destroyed(); }

    static void title_changed(WebKitWebView* view, GParamSpec*, gpointer data) {
        auto* host = static_cast<WindowHost*>(data);
        const gchar* title = webkit_web_view_get_title(view);
        // While the page has no title, or an empty one, the title from the window's spec is shown.
        gtk_window_set_title(host->window_, title && *title ? title : host->spec_.title.c_str());
    }

    // TRUE tells WebKit the decision was made here. A type the switch does not know gets FALSE and
    // WebKit's default treatment.
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer data) {
        auto* host = static_cast<WindowHost*>(data);
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                WebKitNavigationAction* action =
                    webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                if (allowed_navigation(host->runtime_.origin, uri)) {
                    webkit_policy_decision_use(decision);
                } else {
                    webkit_policy_decision_ignore(decision);
                }
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
                // A new window is refused whatever its address, even one on the page's own origin.
                webkit_policy_decision_ignore(decision);
                return TRUE;
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                if (webkit_response_policy_decision_is_mime_type_supported(response)) {
                    webkit_policy_decision_use(decision);
                } else {
                    webkit_policy_decision_ignore(decision);  // never a download
                }
                return TRUE;
            }
        }
        return FALSE;
    }

    static gboolean context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
        // The count is read anew on each pass and i moves only past items that stay, because a
        // removal shifts the rest down.
        for (guint i = 0; i < webkit_context_menu_get_n_items(menu);) {
            WebKitContextMenuItem* item = webkit_context_menu_get_item_at_position(menu, i);
            if (!webkit_context_menu_item_is_separator(item) &&
                !editing_action(webkit_context_menu_item_get_stock_action(item))) {
                webkit_context_menu_remove(menu, item);
                continue;
            }
            ++i;
        }
        tidy_separators(menu);
        // TRUE suppresses the menu: with no editing entry left, an empty popup would otherwise
        // appear.
        return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
    }

    static gboolean permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
        // The page reads images (when the native read finds none) and writes
        // text through the asynchronous clipboard; nothing else (camera,
        // location, notifications) is granted.
        if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
            webkit_permission_request_allow(request);
        } else {
            webkit_permission_request_deny(request);
        }
        return TRUE;
    }

    static gboolean script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        show_script_dialog(static_cast<WindowHost*>(data)->window_, dialog);
        return TRUE;
    }

    static void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        static_cast<WindowHost*>(data)->on_web_process_terminated(reason);
    }

    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
        // A cancelled load and one stopped by a policy decision are normal here, as decide_policy
        // refuses loads itself, so neither is logged.
        if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
            !g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
            std::cerr << "oxapaint: the page " << (uri ? uri : "") << " could not be loaded: " << error->message
                      << '\n';
        }
        // The handler only reports; FALSE leaves WebKit's own error handling in place.
        return FALSE;
    }

    // ---- files dragged from another program

    static gboolean drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                                gpointer data) {
        auto* host = static_cast<WindowHost*>(data);
        if (!host->spec_.drag_drop_enabled || !external_file_drag(context)) return FALSE;
        auto& drag = host->drag_;
        drag.x = x;
        drag.y = y;
        if (!drag.active) {
            drag.active = true;
            drag.dropping = false;
            drag.paths.clear();
            gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        } else {
            // A further move proves the pointer is still over the view, so a leave waiting in the
            // queue is called off.
            drag.leave_pending = false;
            host->emit_drag("over");
        }
        // Tells the source that a copy would be accepted; TRUE then keeps WebKit's own drag
        // handling from running.
        gdk_drag_status(context, GDK_ACTION_COPY, time);
        return TRUE;
    }

    // The list is requested again for the drop itself. Setting dropping first makes
    // drag_data_received emit "drop" instead of "enter", and makes a queued leave do nothing.
    static gboolean drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                              gpointer data) {
        auto* host = static_cast<WindowHost*>(data);
        if (!host->spec_.drag_drop_enabled || !external_file_drag(context)) return FALSE;
        auto& drag = host->drag_;
        drag.active = true;
        drag.dropping = true;
        drag.leave_pending = false;
        drag.x = x;
        drag.y = y;
        gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
        return TRUE;
    }

    static void drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                   GtkSelectionData* selection, guint, guint time, gpointer data) {
        auto* host = static_cast<WindowHost*>(data);
        auto& drag = host->drag_;
        if (!drag.active) return;  // WebKit's own drag
        // This signal has no return value to claim it with, so the emission is stopped by name;
        // otherwise WebKit's default handler would process the same data.
        g_signal_stop_emission_by_name(widget, "drag-data-received");
        const guchar* bytes = gtk_selection_data_get_data(selection);
        const gint length = gtk_selection_data_get_length(selection);
        // The data is not treated as null-terminated: its length goes with it. A missing or empty
        // selection, or a negative length, gives an empty path list, and the event is still
        // emitted.
        drag.paths = bytes && length > 0
                         ? paths_from_uri_list(std::string_view(reinterpret_cast<const char*>(bytes), length))
                         : std::vector<std::string>{};
        if (drag.dropping) {
            host->emit_drag("drop");
            // Ends the drag for the source program. The FALSE says the original data must not be
            // deleted, since this was a copy.
            gtk_drag_finish(context, TRUE, FALSE, time);
            // Reset only after emit_drag, which reads the paths and position from this record. The
            // reset also clears leave_pending, so a leave task that runs later finds nothing to
            // do.
            drag = {};
        } else {
            host->emit_drag("enter");
        }
    }

    static void drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
        auto* host = static_cast<WindowHost*>(data);
        if (!host->drag_.active || !external_file_drag(context)) return;
        g_signal_stop_emission_by_name(widget, "drag-leave");
        // GTK sends a leave just before a drop: wait one turn of the loop to
        // see which it was.
        host->drag_.leave_pending = true;
        Runtime* runtime = &host->runtime_;
        // The task carries the label instead of the host pointer, because the window may be
        // destroyed before the queue runs; the lookup then yields null.
        const std::string label = host->label();
        runtime->queue->post([runtime, label] {
            WindowHost* still = runtime->window(label);
            if (!still || !still->drag_.leave_pending || still->drag_.dropping) return;
            still->emit_drag("leave");
            still->drag_ = {};
        });
    }
};

// The order matters: the content manager, with its script and command channel, and the settings
// must exist before the view is created from them, and the signals are connected before the window
// is shown. Loading is left to load_page().
WindowHost::WindowHost(Runtime& runtime, const WindowSpec& spec, WebKitWebContext* context)
    : runtime_(runtime), spec_(spec), cancellable_(g_cancellable_new()) {
    content_ = webkit_user_content_manager_new();
    // WebKit expects a null-terminated list of patterns, hence the second null. The shim goes only
    // into top frames whose address matches the page origin, and runs before the page's own
    // scripts.
    const gchar* page_only[] = {nullptr, nullptr};
    const std::string pattern = runtime_.origin + "/*";
    page_only[0] = pattern.c_str();
    const std::string shim_source = page_shim_source(runtime_.command_key);
    WebKitUserScript* shim = webkit_user_script_new(shim_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_only, nullptr);
    webkit_user_content_manager_add_script(content_, shim);
    webkit_user_script_unref(shim);
    command_handler_ = install_command_channel(runtime_, *this, content_);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_webgl(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);

    // context and content_ are passed as construction properties, which WebKit accepts only while
    // the view is being created.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                         content_, "settings", settings, nullptr));
    g_object_unref(settings);
    // Turns the floating reference into one the host owns. Without it the container would hold the
    // only reference, and view_ would dangle once the window is destroyed.
    g_object_ref_sink(view_);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, spec_.title.c_str());
    // Each side falls back separately: a width of 1200 with a height of 0 opens at 1200 by 600.
    gtk_window_set_default_size(window_, spec_.width > 0 ? spec_.width : 800, spec_.height > 0 ? spec_.height : 600);
    gtk_window_set_resizable(window_, spec_.resizable ? TRUE : FALSE);
    if (spec_.min_width > 0 || spec_.min_height > 0) {
        GdkGeometry hints{};
        hints.min_width = spec_.min_width;
        hints.min_height = spec_.min_height;
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (GdkPixbuf* icon = icon_pixbuf(runtime_.config.window_icon)) {
        gtk_window_set_icon(window_, icon);
        g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

    g_signal_connect(window_, "delete-event", G_CALLBACK(WindowSignals::delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(WindowSignals::destroyed), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(WindowSignals::title_changed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(WindowSignals::decide_policy), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(WindowSignals::context_menu), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(WindowSignals::permission_request), this);
    g_signal_connect(view_, "script-dialog", G_CALLBACK(WindowSignals::script_dialog), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(WindowSignals::web_process_terminated), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(WindowSignals::load_failed), this);
    g_signal_connect(view_, "drag-motion", G_CALLBACK(WindowSignals::drag_motion), this);
    g_signal_connect(view_, "drag-drop", G_CALLBACK(WindowSignals::drag_drop), this);
    g_signal_connect(view_, "drag-data-received", G_CALLBACK(WindowSignals::drag_data_received), this);
    g_signal_connect(view_, "drag-leave", G_CALLBACK(WindowSignals::drag_leave), this);

    gtk_widget_show_all(GTK_WIDGET(window_));
}

// Destroying the window comes first, because that runs on_destroyed while all members still exist.
// The view and content manager are released last, after the handlers that point at this host are
// disconnected.
WindowHost::~WindowHost() {
    destroy();
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (close_deadline_) g_source_remove(close_deadline_);
    if (command_handler_) g_signal_handler_disconnect(content_, command_handler_);
    webkit_user_content_manager_unregister_script_message_handler(content_, "oxaShell");
    g_signal_handlers_disconnect_by_data(view_, this);
    g_object_unref(view_);
    g_object_unref(content_);
}

// Leading slashes are stripped so exactly one separates origin and page: "//index.html" and
// "index.html" both load origin + "/index.html". An empty page loads the root.
void WindowHost::load_page() {
    std::string page = spec_.page;
    while (!page.empty() && page.front() == '/') page.erase(page.begin());
    webkit_web_view_load_uri(view_, (runtime_.origin + "/" + page).c_str());
}

// Fire and forget: no callback is given, so a script error is not seen here. The length is passed
// explicitly, so the script need not end at a null byte. Does nothing once the window is
// destroyed.
void WindowHost::evaluate(const std::string& script) {
    if (destroyed_) return;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void WindowHost::bring_forward() {
    if (destroyed_) return;
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

// destroyed_ is set by on_destroyed, not here, so the state is the same whether this code or GTK
// destroys the window. Repeated calls do nothing.
void WindowHost::destroy() {
    if (destroyed_) return;
    gtk_widget_destroy(GTK_WIDGET(window_));  // runs on_destroyed
}

void WindowHost::on_destroyed() {
    if (destroyed_) return;
    destroyed_ = true;
    // The view outlives its window by a turn of the loop; nothing it still
    // signals may reach the window.
    g_signal_handlers_disconnect_by_data(view_, this);
    // Makes a pending close question finish with the cancelled error, on which its callback
    // returns without touching the host.
    g_cancellable_cancel(cancellable_);
    if (close_deadline_) {
        g_source_remove(close_deadline_);
        close_deadline_ = 0;
    }
    runtime_.window_destroyed(spec_.label);
}

// Returns true on every path, so GTK never closes the window on its own. A dead or unresponsive
// page is closed at once; otherwise the page is asked, and its answer, the deadline or the death
// of its process decides.
bool WindowHost::on_delete_event() {
    // A page that is gone or not answering cannot keep its window.
    if (page_dead_) {
        close_now();
        return true;
    }
    if (!webkit_web_view_get_is_web_process_responsive(view_)) {
        close_hung_page();
        return true;
    }
    // Repeated clicks on the close button neither ask again nor extend the deadline.
    if (close_pending_) return true;  // still waiting for the first request's answer
    close_pending_ = true;
    close_deadline_ = g_timeout_add(
        kCloseAnswerMs,
        +[](gpointer data) -> gboolean {
            auto* host = static_cast<WindowHost*>(data);
            // Returning G_SOURCE_REMOVE ends this timer, so its id must be forgotten first;
            // otherwise on_destroyed would try to remove a source that is already being removed.
            host->close_deadline_ = 0;
            std::cerr << "oxapaint: the page did not answer the close request; closing the window\n";
            host->close_hung_page();
            return G_SOURCE_REMOVE;
        },
        this);
    // Without the shim object the expression yields false, which means the page does not take
    // charge and the window closes.
    static const char kAsk[] = "window.__oxaShellInternal ? window.__oxaShellInternal.closeRequested() : false";
    webkit_web_view_evaluate_javascript(
        view_, kAsk, -1, nullptr, nullptr, cancellable_,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            GError* error = nullptr;
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
            // Checked before data is used: after a cancellation the host may already be deleted.
            if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_error_free(error);
                return;  // the window is gone
            }
            // Only a real boolean true keeps the window open. A script error, undefined or an
            // object such as a promise counts as no.
            const bool takes_charge = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            static_cast<WindowHost*>(data)->on_close_answer(takes_charge);
        },
        this);
    return true;
}

// With true the window stays open and closing it is left to the page. Because close_pending_ is
// cleared, the next click on the close button asks anew.
void WindowHost::on_close_answer(bool page_takes_charge) {
    if (!close_pending_) return;  // the deadline already closed it
    close_pending_ = false;
    if (close_deadline_) {
        g_source_remove(close_deadline_);
        close_deadline_ = 0;
    }
    if (!page_takes_charge) close_now();
}

// Clears the pending flag before destroying, so an answer or process-end signal arriving during
// the teardown does not start a second close.
void WindowHost::close_now() {
    close_pending_ = false;
    destroy();
}

void WindowHost::close_hung_page() {
    // A hung web process would outlive its window: end it first.
    webkit_web_view_terminate_web_process(view_);
    close_now();
}

// The window stays open after a crash unless a close was already waiting for an answer that can no
// longer come. page_dead_ makes the next close request skip the question.
void WindowHost::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
    page_dead_ = true;
    std::cerr << "oxapaint: the page of window " << spec_.label << " " << termination_text(reason) << '\n';
    if (close_pending_) close_now();
}

// Sends the current drag_ record to the page, so callers must set the paths and position first and
// reset the record only afterwards.
void WindowHost::emit_drag(const char* type) {
    nlohmann::json payload = {{"type", type},
                              {"paths", drag_.paths},
                              {"position", {{"x", drag_.x}, {"y", drag_.y}}}};
    // File names need not be valid UTF-8. The replace handler substitutes the bad bytes, where the
    // default one would throw out of a GTK signal handler.
    const std::string text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The payload is dumped twice: first to JSON text, then as a quoted string literal holding
    // that text. A quote or backslash in a file name thus stays inside the literal, and dragDrop
    // receives one string, not an object.
    evaluate("window.__oxaShellInternal&&window.__oxaShellInternal.dragDrop(" +
             nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ");");
}

}  // namespace shell::gtk
