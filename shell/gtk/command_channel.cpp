// Commands from the page: the shim posts {key, cmd, args} as JSON text to
// the script message handler "oxaShell" and awaits the reply. Each call gets
// one shell::Reply; its sink carries the answer to the main thread, where
// the WebKit reply is given exactly once.
//
// WebKit offers the handler to every frame of the page and does not say
// which frame posted, so the top frame's address alone proves nothing: a
// message counts as the page's only when it carries the run's command key,
// which only the shim of the top frame holds.
#include <exception>
#include <iostream>

#include "common/secret_token.hpp"
#include "runtime.hpp"
#include "shell/text.hpp"

namespace shell::gtk {

namespace {

// The WebKit reply and the JavaScript context its value is built in. Both
// are referenced until the answer was given on the main thread; a task that
// never runs (the program is ending) leaks them rather than touching GLib
// objects off the main thread.
struct PendingAnswer {
    WebKitScriptMessageReply* reply = nullptr;
    JSCContext* context = nullptr;

    void answer_value(const std::string& json_text) {
        JSCValue* value = jsc_value_new_from_json(context, json_text.c_str());
        if (value) {
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        } else {
            webkit_script_message_reply_return_error_message(reply, "The answer could not be read.");
        }
        release();
    }

    // {b: base64}, built directly rather than parsed from a large JSON text.
    void answer_base64(const gchar* base64) {
        JSCValue* text = jsc_value_new_string(context, base64);
        JSCValue* envelope = jsc_value_new_object(context, nullptr, nullptr);
        jsc_value_object_set_property(envelope, "b", text);
        webkit_script_message_reply_return_value(reply, envelope);
        g_object_unref(envelope);
        g_object_unref(text);
        release();
    }

    void answer_error(const std::string& message) {
        const std::string text = sanitized_utf8(message);
        webkit_script_message_reply_return_error_message(reply, text.c_str());
        release();
    }

    void release() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
        reply = nullptr;
        context = nullptr;
    }
};

class GtkReplySink final : public ReplySink {
public:
    GtkReplySink(std::shared_ptr<MainQueue> queue, PendingAnswer pending)
        : queue_(std::move(queue)), pending_(pending) {}

    ~GtkReplySink() override {
        // Reply answers before it drops its sink; this is the last resort.
        if (pending_.reply) send([](PendingAnswer& answer) { answer.answer_error("The command ended without an answer."); });
    }

    void resolve_json(std::string json_text) override {
        send([text = "{\"v\":" + json_text + "}"](PendingAnswer& answer) { answer.answer_value(text); });
    }

    void resolve_bytes(std::vector<std::uint8_t> bytes) override {
        // Base64 here, on the calling thread; the page decodes it natively.
        std::shared_ptr<gchar> encoded(g_base64_encode(bytes.data(), bytes.size()), g_free);
        bytes = {};
        send([encoded](PendingAnswer& answer) { answer.answer_base64(encoded.get()); });
    }

    void reject(std::string message) override {
        send([message = std::move(message)](PendingAnswer& answer) { answer.answer_error(message); });
    }

private:
    template <typename Answer>
    void send(Answer answer) noexcept {
        PendingAnswer pending = pending_;
        pending_ = {};
        try {
            queue_->post([pending, answer = std::move(answer)]() mutable { answer(pending); });
        } catch (...) {
            // Out of memory while ending: the page is going away with us.
        }
    }

    std::shared_ptr<MainQueue> queue_;
    PendingAnswer pending_;
};

struct Channel {
    Runtime* runtime;
    WindowHost* window;
};

constexpr const char* NOT_FROM_PAGE_TEXT = "Commands are accepted only from the page.";

bool from_page(Runtime& runtime, WebKitWebView* view) {
    const gchar* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && is_on_origin(uri, runtime.origin);
}

bool carries_key(const Runtime& runtime, const nlohmann::json& message) {
    const auto key = message.find("key");
    return key != message.end() && key->is_string() &&
           common::tokens_equal(key->get_ref<const std::string&>(), runtime.command_key);
}

Reply make_reply(Runtime& runtime, const PendingAnswer& pending, std::string command) {
    return Reply(std::make_unique<GtkReplySink>(runtime.queue, pending), std::move(command));
}

void deliver(Runtime& runtime, WindowHost& window, const std::string& text, const PendingAnswer& pending) {
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object() || !carries_key(runtime, message)) {
        make_reply(runtime, pending, "").reject(NOT_FROM_PAGE_TEXT);
        return;
    }
    if (!message.contains("cmd") || !message["cmd"].is_string()) {
        make_reply(runtime, pending, "").reject("The shell could not read the command.");
        return;
    }
    CommandCall call{message["cmd"].get<std::string>(), nlohmann::json::object(), window.label()};
    Reply reply = make_reply(runtime, pending, call.name);
    if (message.contains("args")) {
        if (!message["args"].is_object()) {
            reply.reject("The arguments of " + call.name + " must be an object.");
            return;
        }
        call.args = std::move(message["args"]);
    }
    if (call.name == "shell:destroy") {
        reply.resolve(nullptr);
        // After the answer has left: destroy on a later turn of the loop.
        const std::string label = window.label();
        Runtime* rt = &runtime;
        runtime.queue->post([rt, label] {
            if (WindowHost* host = rt->window(label)) host->destroy();
        });
        return;
    }
    bool handled = false;
    try {
        handled = runtime.config.commands && runtime.config.commands(call, reply);
    } catch (const std::exception& error) {
        reply.reject(error.what());
        return;
    } catch (...) {
        reply.reject("The command " + call.name + " failed.");
        return;
    }
    if (!handled) reply.reject("Unknown command: " + call.name);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* channel = static_cast<Channel*>(data);
    Runtime& runtime = *channel->runtime;
    webkit_script_message_reply_ref(reply);
    const PendingAnswer pending{reply, JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))};
    if (!from_page(runtime, channel->window->view())) {
        make_reply(runtime, pending, "").reject(NOT_FROM_PAGE_TEXT);
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        make_reply(runtime, pending, "").reject("The shell could not read the command.");
        return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    const std::string message = text ? text : "";
    g_free(text);
    deliver(runtime, *channel->window, message, pending);
    return TRUE;
}

}  // namespace

std::string page_shim_source(const std::string& command_key) {
    return std::string(kPageShim) + "(\"" + command_key + "\");\n";
}

gulong install_command_channel(Runtime& runtime, WindowHost& window, WebKitUserContentManager* content) {
    auto* channel = new Channel{&runtime, &window};
    const gulong handler = g_signal_connect_data(content, "script-message-with-reply-received::oxaShell", G_CALLBACK(on_message), channel,
                          +[](gpointer data, GClosure*) { delete static_cast<Channel*>(data); },
                          GConnectFlags(0));
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "oxaShell", nullptr);
    return handler;
}

}  // namespace shell::gtk
