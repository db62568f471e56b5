// One custom URI scheme: WebKit's request is taken on the main thread, its
// body is read and the handler runs on a worker, and the answer goes back to
// the main thread, where the request is finished exactly once. Every request
// under way is recorded; whatever path ends it (answer, shutdown) removes it
// from the record first, so a second finish cannot happen.
#include <exception>
#include <iostream>
#include <new>

#include "runtime.hpp"

namespace shell::gtk {

// Held by shared_ptr from three sides: the adapter, the callback data given to WebKit, and each
// task under way. A worker that outlasts the adapter therefore still has valid memory. The worker
// reads only registration; the other fields are used by the code that takes, completes and cancels
// requests.
struct SchemeAdapter::Core {
    Runtime* runtime;
    SchemeRegistration registration;
    // Once true it stays true, and on_request turns each new request away with the cancelled error
    // before recording it.
    bool stopped = false;
    // Counts up and is not reused, so a late answer for id 7 can only miss in pending, not hit a
    // newer request.
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, WebKitURISchemeRequest*> pending;  // each holds a reference
};

namespace {

SchemeResponse text_response(int status, const char* text) {
    SchemeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Cache-Control", "no-store"}};
    const std::string_view view(text);
    response.body.assign(view.begin(), view.end());
    return response;
}

// Reads the whole body on the worker (GLib's own asynchronous read of this
// stream would use a thread just the same). False when it is too large.
bool read_body(GInputStream* stream, std::size_t limit, std::vector<std::uint8_t>& body, std::string& error) {
    std::uint8_t chunk[64 * 1024];
    for (;;) {
        GError* failure = nullptr;
        const gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &failure);
        if (got < 0) {
            error = failure ? failure->message : "read error";
            g_clear_error(&failure);
            return false;
        }
        if (got == 0) return true;
        // Checked before the append, so body never grows past limit. With a limit of 100000, a
        // first read of 65536 fits; a second of 40000 would make 105536 and is refused. Exactly
        // 100000 passes.
        if (body.size() + static_cast<std::size_t>(got) > limit) {
            error.clear();
            return false;
        }
        body.insert(body.end(), chunk, chunk + got);
    }
}

// Being noexcept, an exception that got out would end the program. The inner handlers build their
// answers with allocations that can throw too, hence the second try around them. bad_alloc is
// caught ahead of std::exception because it derives from it.
SchemeResponse run_handler(const SchemeHandler& handler, SchemeRequest& request) noexcept {
    try {
        try {
            return handler(request);
        } catch (const std::bad_alloc&) {
            return text_response(500, "Out of memory");
        } catch (const std::exception& error) {
            std::cerr << "oxapaint: the " << request.uri << " handler failed: " << error.what() << '\n';
            return text_response(500, "Internal error");
        } catch (...) {
            return text_response(500, "Internal error");
        }
    } catch (...) {
        // Not even the error text could be built: a bare 500.
        SchemeResponse bare;
        bare.status = 500;
        return bare;
    }
}

// Sends the answer but leaves the caller's reference to request alone; complete() drops that one
// afterwards.
void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
    // The bytes are moved to a heap vector, not copied. The GBytes owns that vector and deletes it
    // when its last reference goes, which may be well after this function returns, since WebKit
    // reads the stream later.
    auto* body = new std::vector<std::uint8_t>(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               +[](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
                                               body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        // Header names are case-insensitive, so "content-type" must match as well. WebKit takes
        // the type through its own setter; the header is still appended with the rest.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer, value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, answer);
    // These drop only the local references: the request keeps the answer, the answer its stream,
    // and the stream the bytes.
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void finish_cancelled(WebKitURISchemeRequest* request) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CANCELLED, "Oxa Paint is closing");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// Main thread: the worker's answer arrives.
void complete(const std::shared_ptr<SchemeAdapter::Core>& core, std::uint64_t id, SchemeResponse response) {
    const auto found = core->pending.find(id);
    if (found == core->pending.end()) return;  // already finished at shutdown
    WebKitURISchemeRequest* request = found->second;
    // The map's reference passes to the local pointer here, so it has to be released by hand once
    // the request is finished.
    core->pending.erase(found);
    finish(request, std::move(response));
    g_object_unref(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& core = *static_cast<std::shared_ptr<SchemeAdapter::Core>*>(data);
    if (core->stopped) {
        finish_cancelled(request);
        return;
    }
    // The strings WebKit returns belong to the request, so they are copied here and the worker
    // never touches the WebKit object.
    SchemeRequest copy;
    const gchar* method = webkit_uri_scheme_request_get_http_method(request);
    copy.method = method ? method : "GET";
    copy.uri = webkit_uri_scheme_request_get_uri(request);
    const gchar* path = webkit_uri_scheme_request_get_path(request);
    copy.path = path ? path : "";
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        if (const char* origin = soup_message_headers_get_one(headers, "Origin")) copy.origin = origin;
    }
    GInputStream* body = webkit_uri_scheme_request_get_http_body(request);  // owned by us, may be null

    const std::uint64_t id = core->next_id++;
    core->pending.emplace(id, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    Runtime* runtime = core->runtime;
    // A copy of the shared_ptr, not the reference above, which points into callback data that
    // WebKit may free while the task runs.
    std::shared_ptr<SchemeAdapter::Core> shared = core;
    const bool started = runtime->workers.submit([shared, id, body, copy = std::move(copy), runtime]() mutable {
        SchemeResponse response;
        std::string error;
        // Without a body the read is skipped and the handler runs with copy.body empty. After a
        // failed read the handler does not run at all.
        if (body && !read_body(body, shared->registration.max_body_bytes, copy.body, error)) {
            response = error.empty() ? text_response(413, "Request body too large") : text_response(400, "Unreadable request body");
        } else {
            response = run_handler(shared->registration.handler, copy);
        }
        // Only the id travels back, not the request pointer: after a shutdown the lookup in
        // complete() finds nothing and the answer is dropped.
        runtime->queue->post([shared, id, body, response = std::move(response)]() mutable {
            if (body) g_object_unref(body);
            complete(shared, id, std::move(response));
        });
    });
    // The task will not run, so its two duties fall to this thread: releasing the body stream and
    // completing the request, here with a 503.
    if (!started) {
        if (body) g_object_unref(body);
        complete(core, id, text_response(503, "Oxa Paint is closing"));
    }
}

}  // namespace

SchemeAdapter::SchemeAdapter(Runtime& runtime, SchemeRegistration registration)
    : core_(std::make_shared<Core>(Core{&runtime, std::move(registration), false, 1, {}})) {}

SchemeAdapter::~SchemeAdapter() { shutdown(); }

void SchemeAdapter::register_on(WebKitWebContext* context) {
    // WebKit gets its own heap-allocated shared_ptr and deletes it through the callback, so
    // on_request can still read stopped after the adapter is gone.
    webkit_web_context_register_uri_scheme(context, core_->registration.scheme.c_str(), on_request,
                                           new std::shared_ptr<Core>(core_),
                                           +[](gpointer data) { delete static_cast<std::shared_ptr<Core>*>(data); });
}

// Can run twice, by an explicit call and again from the destructor; the second time the map is
// empty and nothing is finished again.
void SchemeAdapter::shutdown() {
    core_->stopped = true;
    // The map is emptied before any request is finished, so code that looks up an id during the
    // loop finds none. The clear() is needed because a moved-from map has no guaranteed content.
    auto pending = std::move(core_->pending);
    core_->pending.clear();
    for (auto& [id, request] : pending) {
        finish_cancelled(request);
        g_object_unref(request);
    }
}

}  // namespace shell::gtk
