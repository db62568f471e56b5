// The asynchronous clipboard request. GTK's waiting form would spin a nested
// main loop, inside which the page's next command could be dispatched before
// this one has answered.
#include <memory>

#include <gtk/gtk.h>

#include "shell/clipboard.hpp"

namespace shell {
namespace {

void received(GtkClipboard*, GtkSelectionData* data, gpointer user_data) {
    std::unique_ptr<ClipboardDataDone> done(static_cast<ClipboardDataDone*>(user_data));
    const gint length = data ? gtk_selection_data_get_length(data) : -1;
    const guchar* bytes = data ? gtk_selection_data_get_data(data) : nullptr;
    if (length < 0 || (length > 0 && !bytes)) {
        (*done)(std::nullopt);
        return;
    }
    (*done)(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length)));
}

}  // namespace

void request_clipboard_data(const std::string& mime_type, ClipboardDataDone done) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) {
        done(std::nullopt);
        return;
    }
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern(mime_type.c_str(), FALSE), received,
                                   new ClipboardDataDone(std::move(done)));
}

}  // namespace shell
