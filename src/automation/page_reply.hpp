// Reading the page's AutomationReply: {ok, value, messages, summary} on
// success, {ok: false, error, messages} on failure.
#pragma once

#include <nlohmann/json.hpp>

#include "mcp/host.hpp"

namespace automation {

// Success only when "ok" is the boolean true: the value (null when absent)
// and the extras "messages" (a non-empty array, copied whole) and "state"
// (the summary, whatever it is). Otherwise the error text, followed by the
// string messages in parentheses when there are any.
mcp::Outcome<mcp::PageAnswer> unpack_page_reply(const nlohmann::json& reply);

}  // namespace automation
