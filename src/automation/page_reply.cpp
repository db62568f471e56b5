/*
 * Turns the page's JSON reply into an answer or a failure, looking up each field through one
 * helper that gives null when it is missing, so a malformed reply becomes a failure with a default
 * text.
 */
#include "automation/page_reply.hpp"

namespace automation {

namespace {

// The pointer leads into object and is valid only while that lives. A reply that is no object has
// no fields, so it ends as "Command failed".
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

mcp::Outcome<mcp::PageAnswer> unpack_page_reply(const nlohmann::json& reply) {
    const auto* ok = member(reply, "ok");
    const auto* messages = member(reply, "messages");
    if (ok && ok->is_boolean() && ok->get<bool>()) {
        mcp::PageAnswer answer;
        if (const auto* value = member(reply, "value")) answer.value = *value;
        if (messages && messages->is_array() && !messages->empty()) answer.extras["messages"] = *messages;
        if (const auto* summary = member(reply, "summary")) answer.extras["state"] = *summary;
        return answer;
    }
    const auto* error = member(reply, "error");
    std::string text = error && error->is_string() ? error->get<std::string>() : "Command failed";
    if (messages && messages->is_array()) {
        // Error "No layer" with messages ["a", 3, "b"] gives "No layer (a; b)"; without strings,
        // no parentheses are added.
        std::string joined;
        for (const auto& message : *messages) {
            if (!message.is_string()) continue;
            if (!joined.empty()) joined += "; ";
            joined += message.get_ref<const std::string&>();
        }
        if (!joined.empty()) text += " (" + joined + ")";
    }
    return mcp::Failure{std::move(text)};
}

}  // namespace automation
