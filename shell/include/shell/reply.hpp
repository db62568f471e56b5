// The answer to one command from the page.
//
// A Reply is move-only and answers exactly once: resolve, resolve_bytes or
// reject. A Reply dropped without an answer rejects on its own, so a promise
// in the page can never hang. It may be answered from any thread; the sink
// behind it takes care of reaching the web view on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace shell {

// Where an answer goes. The GTK backend marshals to the main thread; tests
// record what arrives. Exactly one method is called, once, from any thread;
// none of them throws.
class ReplySink {
public:
    virtual ~ReplySink() = default;
    virtual void resolve_json(std::string json_text) = 0;
    virtual void resolve_bytes(std::vector<std::uint8_t> bytes) = 0;
    virtual void reject(std::string message) = 0;
};

class Reply {
public:
    Reply() = default;
    Reply(std::unique_ptr<ReplySink> sink, std::string command);
    Reply(Reply&& other) noexcept;
    Reply& operator=(Reply&& other) noexcept;
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    ~Reply();

    // Serialises with invalid UTF-8 replaced, so a path with stray bytes
    // can never throw here. Later answers after the first are ignored.
    void resolve(const nlohmann::json& value);
    // A JSON text the caller built itself (valid UTF-8, one value), for
    // answers too large to build as a JSON tree first.
    void resolve_json_text(std::string json_text);
    // Raw bytes; the page receives an ArrayBuffer.
    void resolve_bytes(std::vector<std::uint8_t> bytes);
    void reject(std::string message);

    // True until one of the answers above was given.
    bool pending() const noexcept { return sink_ != nullptr; }
    const std::string& command() const noexcept { return command_; }

private:
    void abandon() noexcept;

    std::unique_ptr<ReplySink> sink_;
    std::string command_;
};

}  // namespace shell
