// Native dialogs: file choosers asked for by a worker are modal, transient
// for the window and match extensions in any case; a typed name gets the
// filter's extension and one overwrite question about the completed name;
// the page's alert, confirm and prompt become native message dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "window_harness.hpp"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using shelltest::Harness;

// The visible dialog of the given type (and title, when given), if any.
GtkWidget* visible_dialog(GType type, const char* title = nullptr) {
    // GTK returns a fresh list whose windows it still owns, so only the list itself is freed
    // below. The loop runs to the end, so with several matches the last one wins.
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* item = windows; item; item = item->next) {
        if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_visible(GTK_WIDGET(item->data)) &&
            (!title || g_strcmp0(gtk_window_get_title(GTK_WINDOW(item->data)), title) == 0)) {
            found = GTK_WIDGET(item->data);
        }
    }
    g_list_free(windows);
    return found;
}

// g_object_get hands over a copy of the text that must be freed; a null text becomes an empty
// string.
std::string message_text(GtkWidget* dialog) {
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

// Asks the filter about a bare name, with no file on disk. The contains flag tells GTK which field
// is filled in; without it a pattern rule could not match.
bool filter_accepts(GtkFileFilter* filter, const char* name) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    return gtk_file_filter_filter(filter, &info);
}

// The process id keeps test processes running side by side apart. Tests of one process reuse the
// path in turn, each starting empty because the destructor removes the folder.
struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("oxapaint-dialogs-" + std::to_string(getpid()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() { fs::remove_all(path); }
};

// Main thread: answers the next file chooser: picks folder/name and accepts.
struct ChooserAnswer {
    // Selects the chooser by exact title, so requests that follow each other in a test carry
    // different titles.
    std::string title;
    std::string folder;
    std::string name;
    json seen;
};

// Works in two polls: the first waits for the chooser, records its state and enters the answer,
// the second accepts once the chooser reports the intended file. A callback returning false is
// asked again, true ends its poll. The shared answer outlives this call.
void answer_chooser(std::shared_ptr<ChooserAnswer> answer) {
    shelltest::poll([answer] {
        GtkWidget* dialog = visible_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG, answer->title.c_str());
        if (!dialog) return false;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        GSList* filters = gtk_file_chooser_list_filters(chooser);
        GtkFileFilter* png = filters ? GTK_FILE_FILTER(filters->data) : nullptr;
        // Recorded before the answer is entered, because setting the name below would overwrite
        // the suggested one. An open chooser has no name to suggest and records null.
        answer->seen = {
            {"modal", gtk_window_get_modal(GTK_WINDOW(dialog)) == TRUE},
            {"transient", gtk_window_get_transient_for(GTK_WINDOW(dialog)) == shelltest::find_window_by_page("/index.html")},
            {"upper", png && filter_accepts(png, "SHOT.PNG")},
            {"mixed", png && filter_accepts(png, "shot.pNg")},
            {"other", png && filter_accepts(png, "shot.jpg")},
            {"current_name", gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE
                                 ? json(gtk_file_chooser_get_current_name(chooser))
                                 : json(nullptr)}};
        g_slist_free(filters);
        gtk_file_chooser_set_current_folder(chooser, answer->folder.c_str());
        if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_current_name(chooser, answer->name.c_str());
        } else {
            gtk_file_chooser_select_filename(chooser, (answer->folder + "/" + answer->name).c_str());
        }
        // The chooser loads the folder asynchronously: accept once it shows
        // the intended file.
        const std::string intended = answer->folder + "/" + answer->name;
        // The dialog may be destroyed between two polls; a weak reference then yields null instead
        // of a stale pointer. GWeakRef must keep its address while registered, so copies of the
        // callback share one on the heap.
        auto weak = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* ref) {
            g_weak_ref_clear(ref);
            delete ref;
        });
        g_weak_ref_init(weak.get(), dialog);
        shelltest::poll([weak, intended, answer] {
            // Takes a strong reference that keeps the dialog alive through the response and is
            // given back at the end of this turn.
            auto* still = static_cast<GtkWidget*>(g_weak_ref_get(weak.get()));
            if (!still) {
                std::cerr << "the file chooser went away before it showed " << intended << "\n";
                return true;
            }
            GtkFileChooser* chooser = GTK_FILE_CHOOSER(still);
            gchar* current = gtk_file_chooser_get_filename(chooser);
            // Compares full paths: for the name picture it waits for folder/picture, still without
            // the extension, which is added after the chooser has been accepted. The filename is
            // null while nothing is chosen.
            const bool ready = current && intended == current;
            // The name entry may complete "taken" to an existing "taken.png"
            // once the folder has loaded: type the name again.
            if (current && !ready && gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
                gtk_file_chooser_set_current_name(chooser, answer->name.c_str());
            }
            g_free(current);
            if (ready) gtk_dialog_response(GTK_DIALOG(still), GTK_RESPONSE_ACCEPT);
            g_object_unref(still);
            return ready;
        });
        return true;
    });
}

// Main thread: answers the next message dialog whose text contains needle,
// then runs next.
void answer_message(const std::string& needle, gint response, std::string* text = nullptr,
                    std::function<void()> next = {}) {
    // The text identifies the dialog, so a different message on screen just keeps the poll
    // waiting. It is copied out before the response, which may destroy the dialog.
    shelltest::poll([needle, response, text, next] {
        GtkWidget* dialog = visible_dialog(GTK_TYPE_MESSAGE_DIALOG);
        if (!dialog || message_text(dialog).find(needle) == std::string::npos) return false;
        if (text) *text = message_text(dialog);
        gtk_dialog_response(GTK_DIALOG(dialog), response);
        if (next) next();
        return true;
    });
}

const shell::FileFilter kPng{"PNG image", {"png"}};

TEST(Dialogs, SaveAppendsTheExtensionAndAsksBeforeReplacingTheCompletedName) {
    TempFolder temp;
    std::ofstream(temp.path / "taken.png") << "x";
    Harness harness("await shell.invoke('ready');");
    std::vector<std::optional<std::string>> results;
    auto first = std::make_shared<ChooserAnswer>(ChooserAnswer{"Save 1", temp.path.string(), "picture", {}});
    harness.commands["ready"] = [&, first](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        // save_file blocks and is refused on the main thread, where this handler runs, so a worker
        // makes the three requests in turn. Its references to test locals hold because run ends
        // through the exit call at its end.
        std::thread([&, first] {
            shell::SaveDialogRequest request{"main", "Save 1", {kPng}, "suggested"};
            // 1: a fresh name gets ".png".
            harness.app->post([first] { answer_chooser(first); });
            results.push_back(harness.app->dialogs().save_file(request));
            // 2: "taken" becomes taken.png, which exists: the second question
            // is declined, the chooser comes back and is cancelled.
            auto taken = std::make_shared<ChooserAnswer>(ChooserAnswer{"Save 2", temp.path.string(), "taken", {}});
            request.title = "Save 2";
            harness.app->post([taken] {
                answer_chooser(taken);
                // This poll starts at once but finds its message after the chooser has been
                // accepted. The follow-up then cancels the returning chooser, which ends the
                // request with no path.
                answer_message("taken.png", GTK_RESPONSE_CANCEL, nullptr, [] {
                    shelltest::poll([] {
                        GtkWidget* again = visible_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG, "Save 2");
                        if (!again) return false;
                        gtk_dialog_response(GTK_DIALOG(again), GTK_RESPONSE_CANCEL);
                        return true;
                    });
                });
            });
            results.push_back(harness.app->dialogs().save_file(request));
            // 3: the whole name typed gets the same one question, and this
            // time the replacement is confirmed.
            auto confirmed =
                std::make_shared<ChooserAnswer>(ChooserAnswer{"Save 3", temp.path.string(), "taken.png", {}});
            request.title = "Save 3";
            harness.app->post([confirmed] {
                answer_chooser(confirmed);
                answer_message("taken.png", GTK_RESPONSE_ACCEPT);
            });
            // The typed name already ends in .png, so nothing is appended and the result is
            // taken.png, not taken.png.png.
            results.push_back(harness.app->dialogs().save_file(request));
            harness.app->exit(0);
        }).detach();
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0], (temp.path / "picture.png").string());
    EXPECT_EQ(results[1], std::nullopt);
    EXPECT_EQ(results[2], (temp.path / "taken.png").string());
    EXPECT_EQ(first->seen["modal"], true);
    EXPECT_EQ(first->seen["transient"], true);
    EXPECT_EQ(first->seen["upper"], true);
    EXPECT_EQ(first->seen["mixed"], true);
    EXPECT_EQ(first->seen["other"], false);
    EXPECT_EQ(first->seen["current_name"], "suggested");
}

TEST(Dialogs, OpenReturnsTheChosenPath) {
    TempFolder temp;
    // The file must exist for the chooser to select it. The returned path has to keep the
    // upper-case extension although the filter says png.
    std::ofstream(temp.path / "Photo.PNG") << "x";
    Harness harness("await shell.invoke('ready');");
    std::optional<std::string> result;
    auto answer = std::make_shared<ChooserAnswer>(ChooserAnswer{"Open", temp.path.string(), "Photo.PNG", {}});
    harness.commands["ready"] = [&, answer](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        std::thread([&, answer] {
            harness.app->post([answer] { answer_chooser(answer); });
            result = harness.app->dialogs().open_file({"main", "Open", {kPng}});
            harness.app->exit(0);
        }).detach();
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(result, (temp.path / "Photo.PNG").string());
    EXPECT_EQ(answer->seen["modal"], true);
}

TEST(Dialogs, AWaitingWorkerIsReleasedWhenTheProgramEnds) {
    Harness harness("await shell.invoke('ready');");
    // The outer optional tells whether open_file returned at all, the inner one is its answer.
    // message_result starts as true, so a false must come from the released call.
    std::optional<std::optional<std::string>> result;
    bool message_result = true;
    std::atomic<int> finished{0};
    harness.commands["ready"] = [&](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        std::thread([&] {
            result = harness.app->dialogs().open_file({"main", "Open", {kPng}});
            ++finished;
        }).detach();
        std::thread([&] {
            message_result = harness.app->dialogs().message({"main", "Title", "Still there?"});
            ++finished;
        }).detach();
        // Exits once both dialogs are visible, so both workers are waiting when the program ends.
        shelltest::poll([&] {
            if (!visible_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG) || !visible_dialog(GTK_TYPE_MESSAGE_DIALOG)) return false;
            harness.app->exit(0);
            return true;
        });
    };
    ASSERT_EQ(harness.run(), 0);
    // Detached workers cannot be joined, so their counter is polled for about two seconds, 100
    // times 20 ms. Both count up after storing their result, so two means both are written.
    for (int i = 0; i < 100 && finished < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(finished, 2);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->has_value());
    EXPECT_FALSE(message_result);
}

TEST(Dialogs, AskingOnTheMainThreadIsRefused) {
    Harness harness("await shell.invoke('ready');");
    bool refused = false;
    harness.commands["ready"] = [&](shell::CommandCall&, shell::Reply& reply) {
        try {
            // Called straight from the handler: waiting here would stop the loop that has to show
            // the dialog and deliver its answer, so an exception is expected in place of a
            // deadlock.
            harness.app->dialogs().open_file({"main", "Open", {}});
        } catch (const std::logic_error&) {
            refused = true;
        }
        reply.resolve(nullptr);
        harness.app->exit(0);
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_TRUE(refused);
}

TEST(Dialogs, PageBoxesBecomeNativeMessageDialogs) {
    // The page awaits answer_boxes so that the polls exist before the first box opens. The boxes
    // block the script and therefore come up one at a time.
    Harness harness(R"(
        await shell.invoke('answer_boxes');
        alert('Hello from the page');
        const yes = confirm('Keep going?');
        const no = confirm('Really?');
        const name = prompt('Your name?', 'nobody');
        const cancelled = prompt('Again?', 'x');
        await report({ yes, no, name, cancelled });
    )");
    std::string alert_text;
    harness.commands["answer_boxes"] = [&](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve(nullptr);
        answer_message("Hello from the page", GTK_RESPONSE_OK, &alert_text);
        // The answers are chained: each waits for its own dialog.
        shelltest::poll([] {
            GtkWidget* dialog = visible_dialog(GTK_TYPE_MESSAGE_DIALOG);
            if (!dialog || message_text(dialog) != "Keep going?") return false;
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
            answer_message("Really?", GTK_RESPONSE_CANCEL);
            shelltest::poll([] {
                GtkWidget* prompt = visible_dialog(GTK_TYPE_MESSAGE_DIALOG);
                if (!prompt || message_text(prompt) != "Your name?") return false;
                GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(prompt));
                // The entry is found by type in the message area. The list must be freed, while
                // the children stay with the dialog.
                GList* children = gtk_container_get_children(GTK_CONTAINER(area));
                for (GList* child = children; child; child = child->next) {
                    if (GTK_IS_ENTRY(child->data)) gtk_entry_set_text(GTK_ENTRY(child->data), "Ada");
                }
                g_list_free(children);
                gtk_dialog_response(GTK_DIALOG(prompt), GTK_RESPONSE_OK);
                answer_message("Again?", GTK_RESPONSE_CANCEL);
                return true;
            });
            return true;
        });
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(alert_text, "Hello from the page");
    // Cancelling gives false for confirm but null for prompt.
    EXPECT_EQ(harness.reports.at(0), json({{"yes", true}, {"no", false}, {"name", "Ada"}, {"cancelled", nullptr}}));
}

}  // namespace
