/*
 * Compares the request head with the endpoint's own two names and port, and returns the first
 * refusal found, or nothing when the request may go on.
 */
#include "automation/http_checks.hpp"

namespace automation {

std::optional<HttpRefusal> check_http_head(const HttpHead& head, std::uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    std::string host_name;
    // A missing Host equals neither name, so it is refused too.
    if (head.host == "127.0.0.1" + suffix) {
        host_name = "127.0.0.1";
    } else if (head.host == "localhost" + suffix) {
        host_name = "localhost";
    } else {
        return HttpRefusal{403, "Forbidden host"};
    }
    if (head.origin && *head.origin != "http://" + host_name + suffix) return HttpRefusal{403, "Forbidden origin"};

    // "/mcp?x=1" is checked as "/mcp"; without a "?" the whole target is kept.
    const std::string_view path = head.target.substr(0, head.target.find('?'));
    if (path != "/" && path != "/mcp") return HttpRefusal{404, "Oxa Paint's MCP endpoint is /mcp"};
    if (head.method != "POST") return HttpRefusal{405, "POST JSON-RPC messages to /mcp", true};
    return std::nullopt;
}

}  // namespace automation
