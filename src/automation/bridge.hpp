// The automation state shared by the server threads, the automation
// commands and the set-up hook: the page handle, the replies awaited from
// the page, the image bytes held for it, whether it is ready, and the HTTP
// endpoint. Every member may be called from any thread. No code path holds
// two of its mutexes at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/http_limits.hpp"
#include "automation/page.hpp"
#include "mcp/host.hpp"

namespace shell {
class Application;
}

namespace automation {

class HttpServer;

struct BridgeOptions {
    // How long a page call waits for the page to become ready, and then for
    // its reply.
    std::chrono::nanoseconds ready_timeout = std::chrono::seconds(60);
    std::chrono::nanoseconds reply_timeout = std::chrono::seconds(180);
    HttpLimits http;
};

struct HttpStatus {
    bool running = false;
    std::optional<std::string> error;  // the last failure to start the endpoint
    std::uint16_t port = 0;
    bool stdio = false;
};

// Lives behind a std::shared_ptr: the HTTP endpoint's threads hold it.
class Bridge final : public mcp::Host, public std::enable_shared_from_this<Bridge> {
public:
    Bridge(std::uint16_t port, bool stdio, BridgeOptions options = {});
    ~Bridge() override;
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // The first call wins; later ones are ignored.
    void set_app_handle(std::shared_ptr<shell::Application> app);
    void set_page(std::shared_ptr<Page> page);
    // Null until set.
    Page* page() const noexcept;

    // From the page's automation commands.
    void mark_ready();
    void deliver_reply(std::uint64_t id, nlohmann::json reply);
    mcp::Outcome<std::vector<std::uint8_t>> take_blob(std::uint64_t id);

    HttpStatus http_status() const;
    std::uint16_t port() const noexcept { return port_; }
    bool stdio() const noexcept { return stdio_; }

    // mcp::Host
    mcp::Outcome<mcp::PageAnswer> call_page(const std::string& command, const nlohmann::json& arguments) override;
    std::uint64_t store_blob(std::vector<std::uint8_t> bytes) override;
    void discard_blob(std::uint64_t id) override;
    bool app_started() const override { return page() != nullptr; }
    mcp::Outcome<mcp::Done> set_http_enabled(bool enabled) override;

    std::size_t pending_replies() const;
    std::size_t stored_blobs() const;

private:
    bool wait_until_ready();
    void forget_pending(std::uint64_t id);

    const BridgeOptions options_;

    std::once_flag page_once_;
    std::shared_ptr<Page> page_;
    std::atomic<bool> has_page_{false};

    std::atomic<std::uint64_t> next_id_{1};

    mutable std::mutex pending_mutex_;
    std::map<std::uint64_t, std::promise<nlohmann::json>> pending_;

    mutable std::mutex blobs_mutex_;
    std::map<std::uint64_t, std::vector<std::uint8_t>> blobs_;

    std::mutex ready_mutex_;
    std::condition_variable ready_changed_;
    bool ready_ = false;

    struct HttpState {
        std::optional<std::string> error;
        std::shared_ptr<HttpServer> server;
    };
    mutable std::mutex http_mutex_;
    HttpState http_;

    const std::uint16_t port_;
    const bool stdio_;
};

// "window.__oxapaintAutomation.run(<id>, <command as a JSON string>, <arguments as compact JSON>)"
std::string page_call_script(std::uint64_t id, const std::string& command, const nlohmann::json& arguments);

}  // namespace automation
