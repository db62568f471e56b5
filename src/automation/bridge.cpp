/*
 * Connects callers on server threads with the page, and owns the optional HTTP endpoint. A page
 * call waits until mark_ready has run, files a promise under a fresh id, sends the page a script
 * carrying that id, and blocks until deliver_reply fulfils the promise or the time limit passes.
 * Image bytes travel separately: they are stored under an id and leave the map when taken or
 * discarded. Each kind of state has its own mutex, and http_mutex_ alone is held through slow
 * work, while the endpoint starts or stops.
 */
#include "automation/bridge.hpp"

#include "automation/http_server.hpp"
#include "automation/page_reply.hpp"
#include "automation/shell_page.hpp"
#include "mcp/dispatcher.hpp"
#include "mcp/json_text.hpp"

namespace automation {

namespace {

// Whole seconds as "180"; a shorter wait (tests) as "0.05".
std::string seconds_text(std::chrono::nanoseconds wait) {
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
    if (millis % 1000 == 0) return std::to_string(millis / 1000);
    std::string text = std::to_string(millis / 1000) + ".";
    // Adding 1000 keeps the leading zeros: 50 ms gives "1050", then "050", and without its
    // trailing zero the result is "0.05".
    std::string fraction = std::to_string(1000 + millis % 1000).substr(1);
    while (fraction.ends_with('0')) fraction.pop_back();
    return text + fraction;
}

}  // namespace

std::string page_call_script(std::uint64_t id, const std::string& command, const nlohmann::json& arguments) {
    return "window.__oxapaintAutomation.run(" + std::to_string(id) + ", " + mcp::compact(command) + ", " +
           mcp::compact(arguments) + ")";
}

Bridge::Bridge(std::uint16_t port, bool stdio, BridgeOptions options)
    : options_(options), port_(port), stdio_(stdio) {}

Bridge::~Bridge() {
    // Moved out under the lock but stopped after it, so http_mutex_ is not held while stop waits
    // for the accept loop.
    std::shared_ptr<HttpServer> server;
    {
        const std::lock_guard lock(http_mutex_);
        server = std::move(http_.server);
    }
    if (server) server->stop();
}

void Bridge::set_app_handle(std::shared_ptr<shell::Application> app) {
    if (app) set_page(std::make_shared<ShellPage>(std::move(app)));
}

void Bridge::set_page(std::shared_ptr<Page> page) {
    if (!page) return;
    // page_ is written once, before the release store. A thread that reads true in page()
    // therefore sees the finished pointer without a lock, and the raw pointer stays valid as long
    // as the Bridge does.
    std::call_once(page_once_, [&] {
        page_ = std::move(page);
        has_page_.store(true, std::memory_order_release);
    });
}

Page* Bridge::page() const noexcept { return has_page_.load(std::memory_order_acquire) ? page_.get() : nullptr; }

void Bridge::mark_ready() {
    {
        const std::lock_guard lock(ready_mutex_);
        ready_ = true;
    }
    ready_changed_.notify_all();
}

void Bridge::deliver_reply(std::uint64_t id, nlohmann::json reply) {
    const std::lock_guard lock(pending_mutex_);
    const auto slot = pending_.find(id);
    if (slot == pending_.end()) return;  // never issued, or its caller gave up
    slot->second.set_value(std::move(reply));
    pending_.erase(slot);
}

std::uint64_t Bridge::store_blob(std::vector<std::uint8_t> bytes) {
    // Blobs and page calls draw on one counter, so an id never stands for both.
    const std::uint64_t id = next_id_.fetch_add(1);
    const std::lock_guard lock(blobs_mutex_);
    blobs_.emplace(id, std::move(bytes));
    return id;
}

mcp::Outcome<std::vector<std::uint8_t>> Bridge::take_blob(std::uint64_t id) {
    const std::lock_guard lock(blobs_mutex_);
    // Extracting removes the entry, so a second take of the same id fails.
    auto entry = blobs_.extract(id);
    if (entry.empty()) return mcp::Failure{"No pending image " + std::to_string(id)};
    return std::move(entry.mapped());
}

void Bridge::discard_blob(std::uint64_t id) {
    std::vector<std::uint8_t> dropped;  // freed after the lock is released
    const std::lock_guard lock(blobs_mutex_);
    if (auto entry = blobs_.extract(id); !entry.empty()) dropped = std::move(entry.mapped());
}

HttpStatus Bridge::http_status() const {
    HttpStatus status;
    {
        const std::lock_guard lock(http_mutex_);
        status.running = http_.server != nullptr;
        status.error = http_.error;
    }
    status.port = port_;
    status.stdio = stdio_;
    return status;
}

std::size_t Bridge::pending_replies() const {
    const std::lock_guard lock(pending_mutex_);
    return pending_.size();
}

std::size_t Bridge::stored_blobs() const {
    const std::lock_guard lock(blobs_mutex_);
    return blobs_.size();
}

bool Bridge::wait_until_ready() {
    std::unique_lock lock(ready_mutex_);
    // ready_ is never cleared, so once the page has reported in, this returns at once.
    return ready_changed_.wait_for(lock, options_.ready_timeout, [&] { return ready_; });
}

void Bridge::forget_pending(std::uint64_t id) {
    const std::lock_guard lock(pending_mutex_);
    pending_.erase(id);
}

// Can block for both limits in turn, by default 60 + 180 = 240 seconds. Keep it off the main
// thread: automation_reply runs there, so the awaited reply could not arrive.
mcp::Outcome<mcp::PageAnswer> Bridge::call_page(const std::string& command, const nlohmann::json& arguments) {
    if (!wait_until_ready()) return mcp::Failure{"Oxa Paint's window did not finish loading"};
    Page* const target = page();
    if (!target) return mcp::Failure{"Oxa Paint is still starting"};
    if (!target->main_window_alive()) return mcp::Failure{"Oxa Paint's window is closed"};

    const std::uint64_t id = next_id_.fetch_add(1);
    std::future<nlohmann::json> reply;
    {
        // The slot is filed before the script is sent, because a reply arriving before
        // evaluate_in_main returns would otherwise be dropped as unknown.
        std::promise<nlohmann::json> slot;
        reply = slot.get_future();
        const std::lock_guard lock(pending_mutex_);
        pending_.emplace(id, std::move(slot));
    }
    if (auto refused = target->evaluate_in_main(page_call_script(id, command, arguments))) {
        forget_pending(id);
        return mcp::Failure{"Could not reach the page: " + *refused};
    }
    const bool answered = reply.wait_for(options_.reply_timeout) == std::future_status::ready;
    // After a timeout this makes a late reply find no slot. After an answer it does no harm, as
    // the future keeps the value without its promise.
    forget_pending(id);
    std::optional<nlohmann::json> value;
    if (answered) {
        try {
            value = reply.get();
        } catch (const std::future_error&) {
            // The slot was dropped without a value: the same as no answer.
        }
    }
    if (!value) {
        return mcp::Failure{"Timed out after " + seconds_text(options_.reply_timeout) + "s waiting for " + command};
    }
    return unpack_page_reply(*value);
}

mcp::Outcome<mcp::Done> Bridge::set_http_enabled(bool enabled) {
    const std::lock_guard lock(http_mutex_);
    if (!enabled) {
        // stop waits for the accept loop and not for open requests, so a request being served can
        // switch the endpoint off without waiting for itself.
        if (auto server = std::move(http_.server)) server->stop();
        http_.server.reset();
        http_.error.reset();
        return mcp::Done{};
    }
    if (http_.server) return mcp::Done{};
    // The endpoint's threads hold the Bridge only while they serve a request.
    std::weak_ptr<Bridge> weak = weak_from_this();
    auto started = HttpServer::start(port_, options_.http, [weak](const nlohmann::json& message) {
        // Once the Bridge is gone the handler returns no reply, which the server answers with an
        // empty 202.
        const auto bridge = weak.lock();
        return bridge ? mcp::handle_message(*bridge, message) : std::nullopt;
    });
    if (!started) {
        // Kept for http_status until a start succeeds or the endpoint is switched off.
        http_.error = started.error();
        return mcp::Failure{started.error()};
    }
    http_.server = std::move(started).value();
    http_.error.reset();
    return mcp::Done{};
}

}  // namespace automation
