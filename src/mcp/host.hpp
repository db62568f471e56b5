// What the MCP tools need from the running program. The automation Bridge
// implements it; the dispatcher and the tools see nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "mcp/outcome.hpp"

namespace mcp {

// A page command's answer: its value, and the "messages"/"state" members
// that tool results carry along (an object, possibly empty).
struct PageAnswer {
    nlohmann::json value;
    nlohmann::json extras = nlohmann::json::object();
};

class Host {
public:
    virtual ~Host() = default;

    // Runs one automation command in the page and waits for its answer.
    virtual Outcome<PageAnswer> call_page(const std::string& command, const nlohmann::json& arguments) = 0;

    // Image bytes held for the page until it fetches them by id.
    virtual std::uint64_t store_blob(std::vector<std::uint8_t> bytes) = 0;
    virtual void discard_blob(std::uint64_t id) = 0;

    // False until the application handle has been set.
    virtual bool app_started() const = 0;

    // Switches the loopback HTTP endpoint on or off.
    virtual Outcome<Done> set_http_enabled(bool enabled) = 0;
};

}  // namespace mcp
