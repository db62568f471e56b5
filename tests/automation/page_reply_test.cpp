// How the page's AutomationReply becomes a value with extras, or an error.
#include <gtest/gtest.h>

#include "automation/page_reply.hpp"

using nlohmann::json;

namespace {

// The last field has two roles. With a value present it is JSON and gets parsed. With value null
// it is the exact error text and is compared as it stands.
struct Row {
    const char* reply;
    const char* value;   // nullptr: a failure is expected
    const char* extras;  // or the failure text
};

// Only the boolean true counts as success: "true" and 1 both fail. Messages that are not a list
// are dropped, and so is an empty list on success. On failure only the strings among them are
// used, so ["a",3,"b"] after "Bad" gives "Bad (a; b)". The summary comes out under the name
// "state", even when it is null.
const Row ROWS[] = {
    {R"({"ok":true,"value":{"a":1},"messages":["x"],"summary":{"layer_count":2}})", R"({"a":1})",
     R"({"messages":["x"],"state":{"layer_count":2}})"},
    {R"({"ok":true})", "null", "{}"},
    {R"({"ok":true,"value":0,"messages":[]})", "0", "{}"},
    {R"({"ok":true,"messages":[1,{"b":2}]})", "null", R"({"messages":[1,{"b":2}]})"},
    {R"({"ok":true,"summary":null})", "null", R"({"state":null})"},
    {R"({"ok":true,"messages":"not a list"})", "null", "{}"},
    {R"({"ok":false,"error":"Bad","messages":["a",3,"b"]})", nullptr, "Bad (a; b)"},
    {R"({"ok":false,"error":"Bad","messages":[3]})", nullptr, "Bad"},
    {R"({"ok":false,"error":"Bad","messages":"a"})", nullptr, "Bad"},
    {R"({"ok":false,"error":7})", nullptr, "Command failed"},
    {R"({"ok":"true","value":1})", nullptr, "Command failed"},
    {R"({"ok":1,"value":1})", nullptr, "Command failed"},
    {R"({"value":1,"messages":["only"]})", nullptr, "Command failed (only)"},
    {R"(null)", nullptr, "Command failed"},
    {R"([true])", nullptr, "Command failed"},
};

TEST(PageReply, Unpacks) {
    for (const auto& row : ROWS) {
        const auto outcome = automation::unpack_page_reply(json::parse(row.reply));
        if (row.value) {
            ASSERT_TRUE(outcome.ok()) << row.reply << ": " << outcome.error();
            // Comparing parsed values keeps key order and spacing in the table from mattering.
            EXPECT_EQ(outcome.value().value, json::parse(row.value)) << row.reply;
            EXPECT_EQ(outcome.value().extras, json::parse(row.extras)) << row.reply;
        } else {
            ASSERT_FALSE(outcome.ok()) << row.reply;
            EXPECT_EQ(outcome.error(), row.extras) << row.reply;
        }
    }
}

}  // namespace
