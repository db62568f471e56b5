// Native dialogs. File and message dialogs are asked for by worker threads:
// the dialog is built and shown on the main thread while the worker waits,
// and the wait ends as cancelled when the program ends first. The page's
// alert, confirm and prompt boxes become native message dialogs too.
#include <sys/stat.h>

#include <condition_variable>
#include <stdexcept>

#include "runtime.hpp"
#include "shell/text.hpp"

namespace shell::gtk {

namespace {

// Hands one answer from the main thread to the worker that blocks on it. Once done is set, later
// finish calls change nothing, so the worker can read path and accepted without the lock after
// block returns. A Wait that nobody finished holds the values of a cancelled dialog: no path, not
// accepted.
struct Wait {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::optional<std::string> path;
    bool accepted = false;

    void finish(std::optional<std::string> chosen, bool ok) {
        {
            std::lock_guard lock(mutex);
            // The first answer stands. A message dialog reports its button and is then destroyed,
            // and its destroy handler reports a cancel, which must not overwrite the button.
            if (done) return;
            done = true;
            path = std::move(chosen);
            accepted = ok;
        }
        changed.notify_all();
    }

    void block() {
        std::unique_lock lock(mutex);
        // The condition covers an answer that came before the worker got here, and wakeups without
        // an answer.
        changed.wait(lock, [this] { return done; });
    }
};

bool file_exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

GtkFileFilter* make_filter(const FileFilter& filter) {
    GtkFileFilter* made = gtk_file_filter_new();
    gtk_file_filter_set_name(made, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
        gtk_file_filter_add_pattern(made, case_insensitive_pattern(extension).c_str());
    }
    return made;
}

}  // namespace

// Held through shared_ptr by FileDialogs, queued tasks and open sessions, so it lasts until the
// last of them lets go. The mutex guards stopped and waits, which workers touch; the fields marked
// for the main thread are used without it.
struct FileDialogs::State {
    std::shared_ptr<MainQueue> queue;
    std::thread::id main_thread;
    std::mutex mutex;
    bool stopped = false;
    // Waits whose workers may still be blocked. A wait enters only while stopped is false, tested
    // under the same lock, so the copy taken by shutdown misses none.
    std::set<std::shared_ptr<Wait>> waits;
    Runtime* runtime = nullptr;              // main thread only
    std::set<GtkFileChooserNative*> choosers;  // main thread only, shown and referenced
    std::set<GtkWidget*> messages;             // main thread only

    // Runs show on the main thread and waits for the answer it gives.
    template <typename Show>
    std::shared_ptr<Wait> ask(const std::shared_ptr<State>& self, Show show) {
        // The task that shows the dialog runs on the main thread, so waiting there would block the
        // very thread that has to answer.
        if (std::this_thread::get_id() == main_thread) {
            throw std::logic_error("A dialog was requested on the main thread");
        }
        auto wait = std::make_shared<Wait>();
        {
            std::lock_guard lock(mutex);
            // The fresh Wait goes back without blocking and reads as cancelled; shutdown has
            // already taken its copy and would not finish this one.
            if (stopped) return wait;
            waits.insert(wait);
        }
        const bool posted = queue->post([self, wait, show = std::move(show)]() mutable {
            // Looked up when the task runs, not when it was queued, because show needs the runtime
            // to find a parent window.
            if (!self->runtime) {
                wait->finish(std::nullopt, false);
                return;
            }
            show(wait);
        });
        // A refused task will never call finish, so the wait is ended here; otherwise block would
        // not return.
        if (!posted) wait->finish(std::nullopt, false);
        wait->block();
        // The mutex is free during block, so shutdown can take it to release the worker, and other
        // workers can ask meanwhile.
        std::lock_guard lock(mutex);
        waits.erase(wait);
        return wait;
    }
};

namespace {

// One file dialog on screen.
struct Session {
    std::shared_ptr<FileDialogs::State> state;
    std::shared_ptr<Wait> wait;
    GtkFileChooserNative* chooser;
    std::vector<std::pair<GtkFileFilter*, std::string>> extensions;  // filter -> its first extension
    bool saving;

    // Compares filters by pointer with the one selected now: given a filter for png and one for
    // jpg and jpeg, selecting the second answers jpg. Without a match the first filter decides,
    // and without filters the result is empty.
    std::string chosen_extension() const {
        GtkFileFilter* selected = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
        for (const auto& [filter, extension] : extensions) {
            if (filter == selected) return extension;
        }
        return extensions.empty() ? std::string() : extensions.front().second;
    }

    // Gives the answer and deletes the session, so callers must not touch it afterwards. accepted
    // becomes true even without a path, because file dialogs are judged by the path alone.
    void end(std::optional<std::string> path) {
        wait->finish(std::move(path), true);
        // Out of the set before the idle task is queued, so shutdown does not release the same
        // chooser a second time.
        state->choosers.erase(chooser);
        g_signal_handlers_disconnect_by_data(chooser, this);
        // Still inside the chooser's own response: take it down afterwards.
        g_idle_add(+[](gpointer data) -> gboolean {
            auto* chooser = static_cast<GtkFileChooserNative*>(data);
            gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
            g_object_unref(chooser);
            return G_SOURCE_REMOVE;
        }, chooser);
        delete this;
    }
};

void ask_overwrite(Session* session, const std::string& path);

// Cancelling, or a choice without a local filename, ends the session with no path. Opening returns
// the chosen path as it is; saving first completes the extension and may hand over to
// ask_overwrite, which leaves the session alive.
void on_chooser_response(GtkNativeDialog*, gint response, gpointer data) {
    auto* session = static_cast<Session*>(data);
    if (response != GTK_RESPONSE_ACCEPT) {
        session->end(std::nullopt);
        return;
    }
    gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(session->chooser));
    if (!filename) {
        session->end(std::nullopt);
        return;
    }
    std::string path = filename;
    g_free(filename);
    if (!session->saving) {
        session->end(std::move(path));
        return;
    }
    // The question is asked here, about the path that will be returned: the
    // chooser's own check runs on the entry's text before its inline
    // completion is taken on hiding, so "taken" could come back as an
    // existing "taken.png" nobody was asked about.
    const std::string completed = with_default_extension(path, session->chosen_extension());
    if (file_exists(completed)) {
        ask_overwrite(session, completed);
        return;
    }
    session->end(completed);
}

// Returns as soon as the question is on screen, with the worker still blocked. Only Replace ends
// the session; after any other response the same chooser and session go on.
void ask_overwrite(Session* session, const std::string& path) {
    GtkWindow* parent = session->state->runtime ? session->state->runtime->parent_for("") : nullptr;
    gchar* base = g_path_get_basename(path.c_str());
    GtkWidget* question = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                 GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
                                                 "A file named \"%s\" already exists. Do you want to replace it?", base);
    g_free(base);
    gtk_dialog_add_buttons(GTK_DIALOG(question), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT, nullptr);
    // Enter answers Cancel, so replacing a file takes a deliberate choice.
    gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
    struct Pending {
        Session* session;
        std::string path;
    };
    auto* pending = new Pending{session, path};
    session->state->messages.insert(question);
    g_signal_connect(question, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
                         static_cast<FileDialogs::State*>(data)->messages.erase(gone);
                     }),
                     session->state.get());
    g_signal_connect_data(question, "response",
                          G_CALLBACK(+[](GtkDialog* dialog, gint response, gpointer data) {
                              auto* pending = static_cast<Pending*>(data);
                              Session* session = pending->session;
                              session->state->messages.erase(GTK_WIDGET(dialog));
                              if (response == GTK_RESPONSE_ACCEPT) {
                                  // This deletes the session, so nothing after it may use session
                                  // again.
                                  session->end(pending->path);
                              } else {
                                  // Back to the file dialog to choose another name.
                                  gtk_native_dialog_show(GTK_NATIVE_DIALOG(session->chooser));
                              }
                              gtk_widget_destroy(GTK_WIDGET(dialog));
                          }),
                          pending, +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); },
                          GConnectFlags(0));
    gtk_widget_show(question);
}

// Runs on the main thread inside the task queued by ask and returns once the chooser is shown;
// on_chooser_response continues from there. A null suggested_name means opening; an empty one
// means saving without a proposed name.
void show_chooser(FileDialogs::State& state, const std::shared_ptr<FileDialogs::State>& self,
                  const std::shared_ptr<Wait>& wait, const std::string& window_label, const std::string& title,
                  const std::vector<FileFilter>& filters, const std::string* suggested_name) {
    const bool saving = suggested_name != nullptr;
    GtkWindow* parent = state.runtime->parent_for(window_label);
    // Returns a reference of our own, not a floating one; Session::end or shutdown gives it back.
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), parent, saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        saving ? "_Save" : "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    // Lives as the user data of the response handler until end deletes it. Its copies of self and
    // wait keep State and the worker's Wait alive meanwhile.
    auto* session = new Session{self, wait, chooser, {}, saving};
    for (const auto& filter : filters) {
        GtkFileFilter* made = make_filter(filter);
        session->extensions.emplace_back(made, filter.extensions.empty() ? std::string() : filter.extensions.front());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), made);  // takes the floating reference
    }
    if (saving) {
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), FALSE);  // asked on response
        if (!suggested_name->empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), suggested_name->c_str());
    }
    if (!saving) {
        // Without a folder GTK's own chooser opens on its Recent view, where
        // Ctrl+L or a typed path moves the focus to a location entry that is
        // not realized yet, and the next key events hit that entry (a
        // Gtk-CRITICAL for each). Starting in a folder gives the entry a
        // realized home from the first key on.
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), g_get_home_dir());
    }
    state.choosers.insert(chooser);
    g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), session);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

GtkMessageType message_type(MessageDialogRequest::Kind kind) {
    switch (kind) {
        case MessageDialogRequest::Kind::Info: return GTK_MESSAGE_INFO;
        case MessageDialogRequest::Kind::Warning: return GTK_MESSAGE_WARNING;
        case MessageDialogRequest::Kind::Error: return GTK_MESSAGE_ERROR;
        case MessageDialogRequest::Kind::Question: return GTK_MESSAGE_QUESTION;
    }
    return GTK_MESSAGE_OTHER;
}

GtkButtonsType message_buttons(MessageDialogRequest::Buttons buttons) {
    switch (buttons) {
        case MessageDialogRequest::Buttons::Ok: return GTK_BUTTONS_OK;
        case MessageDialogRequest::Buttons::OkCancel: return GTK_BUTTONS_OK_CANCEL;
        case MessageDialogRequest::Buttons::YesNo: return GTK_BUTTONS_YES_NO;
    }
    return GTK_BUTTONS_OK;
}

}  // namespace

FileDialogs::FileDialogs(std::shared_ptr<MainQueue> queue, std::thread::id main_thread)
    : state_(std::make_shared<State>()) {
    state_->queue = std::move(queue);
    state_->main_thread = main_thread;
}

FileDialogs::~FileDialogs() = default;

// Call it on the main thread, because queued tasks read runtime there without a lock. While it is
// null, queued requests end as cancelled.
void FileDialogs::attach(Runtime* runtime) { state_->runtime = runtime; }

std::optional<std::string> FileDialogs::open_file(const OpenDialogRequest& request) {
    // The task takes its own copy of the request, since shutdown can release the worker before the
    // task has run.
    auto wait = state_->ask(state_, [self = state_, request](const std::shared_ptr<Wait>& wait) {
        show_chooser(*self, self, wait, request.window_label, request.title, request.filters, nullptr);
    });
    return wait->path;
}

std::optional<std::string> FileDialogs::save_file(const SaveDialogRequest& request) {
    auto wait = state_->ask(state_, [self = state_, request](const std::shared_ptr<Wait>& wait) {
        show_chooser(*self, self, wait, request.window_label, request.title, request.filters, &request.suggested_name);
    });
    return wait->path;
}

// True only for OK or Yes. Cancel, No, closing the dialog, the loss of its window and shutdown
// give false.
bool FileDialogs::message(const MessageDialogRequest& request) {
    using Held = std::pair<std::shared_ptr<State>, std::shared_ptr<Wait>>;
    auto wait = state_->ask(state_, [self = state_, request](const std::shared_ptr<Wait>& wait) {
        GtkWidget* dialog = gtk_message_dialog_new(self->runtime->parent_for(request.window_label),
                                                   GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                                   message_type(request.kind), message_buttons(request.buttons), "%s",
                                                   request.message.c_str());
        if (!request.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
        self->messages.insert(dialog);
        auto* held = new Held(self, wait);
        // Gone with its window: counts as cancelled.
        g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* gone, gpointer data) {
                             auto* held = static_cast<Held*>(data);
                             held->second->finish(std::nullopt, false);
                             held->first->messages.erase(gone);
                         }),
                         held);
        g_signal_connect_data(dialog, "response",
                              G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
                                  auto* held = static_cast<Held*>(data);
                                  // Must come before the dialog is destroyed: the destroy handler
                                  // reports a cancel, which would otherwise be the first answer
                                  // and win over an OK.
                                  held->second->finish(std::nullopt,
                                                       response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
                                  held->first->messages.erase(GTK_WIDGET(shown));
                                  gtk_widget_destroy(GTK_WIDGET(shown));
                              }),
                              held,
                              +[](gpointer data, GClosure*) {
                                  delete static_cast<Held*>(data);
                              },
                              GConnectFlags(0));
        gtk_widget_show(dialog);
    });
    return wait->accepted;
}

// Call it on the main thread, as it touches widgets. It first bars new waits, then releases the
// blocked workers, and last takes down the dialogs.
void FileDialogs::shutdown() {
    std::set<std::shared_ptr<Wait>> waits;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopped = true;
        // A copy, because released workers erase themselves from waits while the loop below is
        // running.
        waits = state_->waits;
    }
    for (const auto& wait : waits) wait->finish(std::nullopt, false);
    // Main thread: take down what is still on screen.
    for (GtkWidget* message : std::set<GtkWidget*>(state_->messages)) gtk_widget_destroy(message);
    // The loop above also walks a copy, because destroying a dialog runs its destroy handler,
    // which erases it from messages.
    state_->messages.clear();
    for (GtkFileChooserNative* chooser : std::set<GtkFileChooserNative*>(state_->choosers)) {
        // With the handler gone, taking the chooser down cannot start a response that would use
        // its session.
        g_signal_handlers_disconnect_matched(chooser, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                             reinterpret_cast<gpointer>(on_chooser_response), nullptr);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
        g_object_unref(chooser);
    }
    state_->choosers.clear();
}

// ---------------------------------------------------------------- page boxes

void show_script_dialog(GtkWindow* parent, WebKitScriptDialog* script) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script);
    const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                                               alert ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
                                               webkit_script_dialog_get_message(script));
    GtkWidget* entry = nullptr;
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(script));
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), entry, FALSE,
                         FALSE, 0);
        gtk_widget_show(entry);
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    // Answered once: by a button, or as cancelled when the dialog goes with its window.
    struct Pending {
        WebKitScriptDialog* script;
        GtkWidget* entry;
        bool answered = false;
        // Runs twice for a pressed button: from the response handler, then from the destroy
        // handler which that one sets off. The second call must stop at once, because the script
        // dialog has been released by then.
        void answer(gint response) {
            if (answered) return;
            answered = true;
            const bool ok = response == GTK_RESPONSE_OK;
            const WebKitScriptDialogType kind = webkit_script_dialog_get_dialog_type(script);
            if (kind == WEBKIT_SCRIPT_DIALOG_CONFIRM || kind == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
                webkit_script_dialog_confirm_set_confirmed(script, ok ? TRUE : FALSE);
            } else if (kind == WEBKIT_SCRIPT_DIALOG_PROMPT && ok) {
                // Reached only from a response, while the entry still exists, since the destroy
                // handler answers Cancel. A cancelled prompt gets no text, which differs from OK
                // on an empty entry.
                webkit_script_dialog_prompt_set_text(script, gtk_entry_get_text(GTK_ENTRY(entry)));
            }
            webkit_script_dialog_close(script);
            webkit_script_dialog_unref(script);
        }
    };
    // The extra reference lets this function return while the box is open: the page keeps waiting
    // until answer closes the script dialog and gives the reference back.
    auto* pending = new Pending{webkit_script_dialog_ref(script), entry};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* shown, gint response, gpointer data) {
                         // Answered before the destroy below, whose handler would otherwise answer
                         // Cancel first.
                         static_cast<Pending*>(data)->answer(response);
                         gtk_widget_destroy(GTK_WIDGET(shown));
                     }),
                     pending);
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                              static_cast<Pending*>(data)->answer(GTK_RESPONSE_CANCEL);
                          }),
                          pending, +[](gpointer data, GClosure*) { delete static_cast<Pending*>(data); },
                          GConnectFlags(0));
    gtk_widget_show(dialog);
}

}  // namespace shell::gtk
