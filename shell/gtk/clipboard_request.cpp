// The clipboard through GTK. Requests are asynchronous: GTK's waiting form
// would spin a nested main loop, inside which the page's next command could
// be dispatched before this one has answered.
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

// What this program offers while it owns the clipboard.
struct Offer {
    std::string mime_type;
    std::vector<std::uint8_t> bytes;
};

void serve_offer(GtkClipboard*, GtkSelectionData* data, guint, gpointer user_data) {
    const auto* offer = static_cast<const Offer*>(user_data);
    gtk_selection_data_set(data, gdk_atom_intern(offer->mime_type.c_str(), FALSE), 8, offer->bytes.data(),
                           static_cast<gint>(offer->bytes.size()));
}

// GTK calls this when another owner takes the clipboard, also when this
// program offers something new.
void drop_offer(GtkClipboard*, gpointer user_data) { delete static_cast<Offer*>(user_data); }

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

bool offer_clipboard_data(const std::string& mime_type, std::vector<std::uint8_t> bytes) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // Selection data carries its length as a gint.
    if (!clipboard || bytes.size() > static_cast<std::size_t>(G_MAXINT)) return false;
    auto offer = std::make_unique<Offer>(Offer{mime_type, std::move(bytes)});
    const GtkTargetEntry target{const_cast<gchar*>(offer->mime_type.c_str()), 0, 0};
    if (!gtk_clipboard_set_with_data(clipboard, &target, 1, serve_offer, drop_offer, offer.get())) return false;
    offer.release();  // drop_offer frees it
    return true;
}

}  // namespace shell
