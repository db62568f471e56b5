/*
 * Turns parsed JSON-RPC messages into replies. handle_message splits a batch and passes each
 * element to handle_request, which sorts out notifications, responses and malformed messages
 * before dispatch picks the method by exact name. tools/call goes on to the tool code through the
 * host, while the other methods answer from fixed data. An empty optional travels back up whenever
 * nothing is to be sent.
 */
#include "mcp/dispatcher.hpp"

#include "mcp/catalog.hpp"
#include "mcp/tools/tool.hpp"

namespace mcp {

namespace {

nlohmann::json result_response(const nlohmann::json& id, nlohmann::json result) {
    return {{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}};
}

nlohmann::json initialize_result(const nlohmann::json& params) {
    // The fallback for a version that is missing, not a string or unknown: a request for
    // "2024-11-05" gets that back, while "1.0" gets "2025-11-25".
    std::string_view version = SUPPORTED_PROTOCOL_VERSIONS.front();
    if (params.is_object()) {
        const auto requested = params.find("protocolVersion");
        if (requested != params.end() && requested->is_string()) {
            if (auto matched = negotiate_protocol_version(requested->get_ref<const std::string&>())) version = *matched;
        }
    }
    return {
        {"capabilities", {{"tools", {{"listChanged", false}}}}},
        {"instructions", std::string(server_instructions())},
        {"protocolVersion", std::string(version)},
        {"serverInfo", {{"name", "oxapaint"}, {"title", "Oxa Paint"}, {"version", "1.0.12"}}},
    };
}

nlohmann::json tools_call(Host& host, const nlohmann::json& id, const nlohmann::json& params) {
    // The order of these tests matters: params can be any JSON value, and the const operator[]
    // requires that the key exists.
    const bool has_name = params.is_object() && params.contains("name") && params["name"].is_string();
    if (!has_name) return error_response(id, INVALID_PARAMS, "tools/call needs a name");
    const auto& name = params["name"].get_ref<const std::string&>();
    if (!catalog_has_tool(tool_catalog(), name)) return error_response(id, INVALID_PARAMS, "Unknown tool: " + name);

    nlohmann::json arguments = nlohmann::json::object();
    // Arguments that are absent or null become an empty object, so call_tool is given an object in
    // every case.
    if (const auto given = params.find("arguments"); given != params.end() && !given->is_null()) {
        if (!given->is_object()) return error_response(id, INVALID_PARAMS, "arguments must be an object");
        arguments = *given;
    }
    auto outcome = call_tool(host, name, arguments);
    // A tool that fails still produces a result response, with the failure described inside it.
    // JSON-RPC errors are kept for calls that never reach the tool.
    return result_response(id, outcome ? std::move(outcome).value() : tool_error_result(outcome.error()));
}

nlohmann::json dispatch(Host& host, const std::string& method, const nlohmann::json& id,
                        const nlohmann::json& params) {
    if (method == "ping") return result_response(id, nlohmann::json::object());
    if (method == "initialize") return result_response(id, initialize_result(params));
    if (method == "tools/list") return result_response(id, {{"tools", tool_catalog()}});
    if (method == "tools/call") return tools_call(host, id, params);
    if (method == "prompts/list") return result_response(id, {{"prompts", nlohmann::json::array()}});
    if (method == "resources/list") return result_response(id, {{"resources", nlohmann::json::array()}});
    return error_response(id, METHOD_NOT_FOUND, "Method not found: " + method);
}

}  // namespace

nlohmann::json error_response(const nlohmann::json& id, int code, const std::string& text) {
    return {{"error", {{"code", code}, {"message", text}}}, {"id", id}, {"jsonrpc", "2.0"}};
}

nlohmann::json parse_error_response(const std::string& description) {
    // The id is null because no request could be read to take one from.
    return error_response(nullptr, PARSE_ERROR, "Parse error: " + description);
}

std::optional<std::string_view> negotiate_protocol_version(std::string_view requested) {
    for (const auto version : SUPPORTED_PROTOCOL_VERSIONS) {
        // Returns the view into the constant array, not the caller's text, so it stays valid after
        // the request is gone.
        if (version == requested) return version;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> handle_request(Host& host, const nlohmann::json& message) {
    if (!message.is_object() || message.empty()) return error_response(nullptr, INVALID_REQUEST, "Invalid request");
    const auto method = message.find("method");
    const auto id = message.find("id");
    if (method != message.end() && method->is_string()) {
        // Only a missing id makes a notification; an id of null is answered. Notifications are
        // dropped before dispatch, so a tools/call without an id runs no tool.
        if (id == message.end()) return std::nullopt;  // a notification
        const auto params = message.find("params");
        return dispatch(host, method->get_ref<const std::string&>(), *id,
                        params == message.end() ? nlohmann::json::object() : *params);
    }
    if (message.contains("result") || message.contains("error")) return std::nullopt;  // a response to us
    return error_response(id == message.end() ? nlohmann::json(nullptr) : *id, INVALID_REQUEST, "Invalid request");
}

std::optional<nlohmann::json> handle_message(Host& host, const nlohmann::json& message) {
    if (!message.is_array()) return handle_request(host, message);
    nlohmann::json replies = nlohmann::json::array();
    for (const auto& element : message) {
        // Elements run one after another and replies keep their order. A ping with an id plus a
        // notification gives an array of one reply. An array nested in the batch is not unpacked
        // but answered as an invalid request.
        if (auto reply = handle_request(host, element)) replies.push_back(std::move(*reply));
    }
    // A batch made up only of notifications or responses sends nothing, rather than an empty
    // array.
    if (replies.empty()) return std::nullopt;
    return replies;
}

}  // namespace mcp
