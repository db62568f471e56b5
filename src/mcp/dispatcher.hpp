// JSON-RPC 2.0 over the MCP subset this server speaks: ping, initialize,
// tools/list, tools/call, prompts/list and resources/list. Stateless: every
// method may be called at any time, from any number of threads at once.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "mcp/host.hpp"

namespace mcp {

inline constexpr int PARSE_ERROR = -32700;
inline constexpr int INVALID_REQUEST = -32600;
inline constexpr int METHOD_NOT_FOUND = -32601;
inline constexpr int INVALID_PARAMS = -32602;

// Newest first; the first is the default.
inline constexpr std::array<std::string_view, 4> SUPPORTED_PROTOCOL_VERSIONS = {
    "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// One parsed message or batch in, the reply out; none means nothing is sent.
std::optional<nlohmann::json> handle_message(Host& host, const nlohmann::json& message);

// One message that is not a batch.
std::optional<nlohmann::json> handle_request(Host& host, const nlohmann::json& message);

nlohmann::json error_response(const nlohmann::json& id, int code, const std::string& text);

// The reply to bytes that are not one JSON value.
nlohmann::json parse_error_response(const std::string& description);

std::optional<std::string_view> negotiate_protocol_version(std::string_view requested);

}  // namespace mcp
