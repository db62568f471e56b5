// The stored catalogue, manual and server instructions.
#include <gtest/gtest.h>

#include <set>

#include "mcp/catalog.hpp"

using nlohmann::json;

namespace {

// Checks the stored texts that describe the automation tools: the catalogue, the agent manual and
// the server instructions. This list is the reference for the first two. The catalogue is compared
// with it index by index, and the manual's table is searched row by row in the same order. A tool
// that is added, renamed or moved here therefore has to change in the same way in both stored
// texts.
const std::vector<std::string> NAMES = {
    "guide",       "get_state", "new_document", "open_image", "save_image", "view_image", "recent_files",
    "set_color",   "set_options", "select_tool", "draw_stroke", "draw_line", "draw_shape", "fill",
    "pick_color",  "get_pixel", "select",       "move",       "tool_gesture", "layer",    "apply_effect",
    "transform",   "clipboard", "history",      "view",       "press_key",  "run_js",     "agent_control"};

TEST(Catalog, TheToolsInOrder) {
    const auto& catalog = mcp::tool_catalog();
    // Fatal on purpose: the loop below indexes the catalogue by positions of NAMES, so a shorter
    // catalogue would be read past its end.
    ASSERT_EQ(catalog.size(), NAMES.size());
    std::set<std::string> unique;
    for (std::size_t i = 0; i < NAMES.size(); ++i) {
        EXPECT_EQ(catalog[i]["name"], NAMES[i]);
        unique.insert(catalog[i]["name"].get<std::string>());
    }
    EXPECT_EQ(unique.size(), NAMES.size());
    EXPECT_TRUE(mcp::catalog_has_tool(catalog, "fill"));
    // Names match exactly: neither a different case nor a trailing space is forgiven.
    EXPECT_FALSE(mcp::catalog_has_tool(catalog, "Fill"));
    EXPECT_FALSE(mcp::catalog_has_tool(catalog, "fill "));
}

TEST(Catalog, SchemasAndHints) {
    const std::set<std::string> read_only = {"guide", "get_state", "view_image", "get_pixel"};
    for (const auto& tool : mcp::tool_catalog()) {
        const std::string name = tool["name"];
        const auto& schema = tool["inputSchema"];
        EXPECT_EQ(schema["type"], "object") << name;
        EXPECT_EQ(schema["additionalProperties"], false) << name;
        EXPECT_TRUE(schema["properties"].is_object()) << name;
        ASSERT_TRUE(schema["required"].is_array()) << name;
        for (const auto& required : schema["required"]) EXPECT_TRUE(schema["properties"].contains(required)) << name;
        EXPECT_FALSE(tool["description"].get<std::string>().empty()) << name;
        const auto& hints = tool["annotations"];
        // Checked in both directions: the four listed tools must carry the hint as true, and a
        // tool outside the set must carry it as false.
        EXPECT_EQ(hints["readOnlyHint"], read_only.contains(name)) << name;
        EXPECT_EQ(hints["destructiveHint"], false) << name;
        EXPECT_EQ(hints["openWorldHint"], false) << name;
        // agent_control has no title at either level, so it needs its own branch; reading a
        // missing key from a const json object is not allowed.
        if (name == "agent_control") {
            EXPECT_FALSE(tool.contains("title"));
            EXPECT_FALSE(hints.contains("title"));
            EXPECT_EQ(schema["required"], json::array({"enabled"}));
        } else {
            ASSERT_TRUE(tool["title"].is_string()) << name;
            EXPECT_EQ(hints["title"], tool["title"]) << name;
        }
    }
}

TEST(Catalog, StoredLayout) {
    // Two-space indentation, keys ascending except in the last entry, which
    // keeps name, description, inputSchema, annotations; nothing escaped.
    const auto text = mcp::tools_json_text();
    // ordered_json keeps the keys as they stand in the text, while plain json sorts them. Passing
    // the entries before the last through plain json gives the ascending order expected of them.
    const auto entries = nlohmann::ordered_json::parse(text);
    json rebuilt = json::array();
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) rebuilt.push_back(json::parse(entries[i].dump()));
    std::string expected = rebuilt.dump(2, ' ', false);
    expected.erase(expected.size() - 2);  // "\n]": the last entry follows in stored order
    // Wrapping the entry in a one-element array gives it the right indentation. The dump starts
    // with "[\n", which substr(2) cuts off; its closing "\n]" then ends the whole expected text.
    std::string last = nlohmann::ordered_json::array({entries.back()}).dump(2, ' ', false);
    expected += ",\n" + last.substr(2) + "\n";
    EXPECT_EQ(text, expected);

    std::vector<std::string> keys;
    for (const auto& [key, value] : entries.back().items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "description", "inputSchema", "annotations"}));
    std::vector<std::string> schema_keys;
    for (const auto& [key, value] : entries.back()["inputSchema"].items()) schema_keys.push_back(key);
    EXPECT_EQ(schema_keys, (std::vector<std::string>{"type", "properties", "required", "additionalProperties"}));
    EXPECT_EQ(text.find("\\u"), std::string::npos);
}

TEST(Catalog, TheManualListsEveryTool) {
    const std::string manual(mcp::agent_manual_text());
    EXPECT_TRUE(manual.ends_with("\n"));
    std::size_t at = manual.find("| tool | what it does |");
    ASSERT_NE(at, std::string::npos);
    for (const auto& name : NAMES) {
        // Each search starts at the row found before, so a row that stands too early is not found.
        // The leading newline ties the match to the start of a line.
        const auto row = manual.find("\n| `" + name + "` |", at);
        ASSERT_NE(row, std::string::npos) << name << " is missing from the manual's table, or out of order";
        at = row;
    }
}

TEST(Catalog, ManualStartsWithItsTitleNotTheMaintainersComment) {
    const auto manual = mcp::agent_manual_text();
    EXPECT_TRUE(manual.starts_with("# Oxa Paint agent help\n")) << manual.substr(0, 80);
    EXPECT_EQ(manual.find("<!--"), std::string_view::npos);
}

TEST(Catalog, ServerInstructions) {
    const auto text = mcp::server_instructions();
    // Counts bytes, not characters. The dispatcher's initialize test expects the same number, so a
    // changed text means changing both.
    EXPECT_EQ(text.size(), 549u);
    EXPECT_TRUE(text.starts_with("Oxa Paint is a layered raster paint app; "));
    EXPECT_TRUE(text.ends_with("the meaning of each option."));
}

}  // namespace
