// The five automation commands the page invokes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "automation/commands.hpp"
#include "support/page_simulator.hpp"
#include "support/recording_reply.hpp"
#include "support/sockets.hpp"

using nlohmann::json;

namespace {

// Runs the automation commands directly, without a web view. SetUp joins a bridge on a free port
// to a fake page and collects the command entries built on that bridge; invoke then runs one entry
// by name and hands back what it answered. The fake page gives no answers of its own, so a waiting
// page call ends only when a test sends automation_reply. Bridge, page and entries live for one
// test, so blob ids, the port and the endpoint's state are not carried over.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        port = testing_support::free_port();
        bridge = std::make_shared<automation::Bridge>(port, true);
        page = std::make_shared<testing_support::FakePage>(
            [](const testing_support::PageCall&) { return std::nullopt; });
        page->attach(bridge);
        bridge->set_page(page);
        for (auto& entry : automation::command_entries(bridge)) entries.push_back(std::move(entry));
    }
    // Also covers a test that stops between switching the endpoint on and off, which would
    // otherwise leave it listening.
    void TearDown() override { bridge->set_http_enabled(false); }

    // Reads the answer as soon as the body returns, which works because the entries are
    // synchronous, as NamesAndArguments checks. An unknown name fails the test and gives an empty
    // answer.
    testing_support::RecordedAnswer invoke(const std::string& name, json args = json::object()) {
        for (const auto& entry : entries) {
            if (entry.name != name) continue;
            auto [reply, answer] = testing_support::recording_reply(name);
            entry.body(shell::CommandCall{name, std::move(args), "main"}, std::move(reply));
            return *answer;
        }
        ADD_FAILURE() << "no command " << name;
        return {};
    }

    std::uint16_t port = 0;
    std::shared_ptr<automation::Bridge> bridge;
    std::shared_ptr<testing_support::FakePage> page;
    std::vector<commands::CommandEntry> entries;
};

TEST_F(Commands, NamesAndArguments) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
        EXPECT_EQ(entry.runs, commands::Runs::Synchronous) << entry.name;
    }
    // The order counts too, since the argument checks below pick entries by index.
    EXPECT_EQ(names, (std::vector<std::string>{"automation_ready", "automation_reply", "automation_take_blob",
                                               "automation_info", "automation_set_http"}));
    const auto keys = [](const commands::CommandEntry& entry) {
        std::vector<std::pair<std::string, commands::ArgType>> found;
        for (const auto& arg : entry.args) found.emplace_back(arg.key, arg.type);
        return found;
    };
    using commands::ArgType;
    EXPECT_TRUE(keys(entries[0]).empty());
    EXPECT_EQ(keys(entries[1]), (std::vector<std::pair<std::string, ArgType>>{{"id", ArgType::U64}, {"reply", ArgType::Any}}));
    EXPECT_EQ(keys(entries[2]), (std::vector<std::pair<std::string, ArgType>>{{"id", ArgType::U64}}));
    EXPECT_TRUE(keys(entries[3]).empty());
    EXPECT_EQ(keys(entries[4]), (std::vector<std::pair<std::string, ArgType>>{{"enabled", ArgType::Bool}}));
}

TEST_F(Commands, ReadyAndReplyReachTheWaitingCall) {
    EXPECT_EQ(invoke("automation_ready").json, "null");
    std::optional<mcp::Outcome<mcp::PageAnswer>> answer;
    // call_page blocks until its reply arrives, so it needs a thread of its own while this one
    // plays the page.
    std::thread caller([&] { answer.emplace(bridge->call_page("fill", json::object())); });
    while (page->calls().empty()) std::this_thread::yield();
    // A reply for an unknown id is accepted quietly and must not end the call that is waiting.
    EXPECT_EQ(invoke("automation_reply", {{"id", 999}, {"reply", 1}}).json, "null");  // nobody waits for 999
    // The loop above has waited until the page recorded the call, so calls()[0] exists and holds
    // the id the bridge is waiting for. The caller receives the inner value, 5, not the whole
    // envelope.
    EXPECT_EQ(invoke("automation_reply", {{"id", page->calls()[0].id}, {"reply", {{"ok", true}, {"value", 5}}}}).json, "null");
    // The other thread writes answer, so it may only be read after the join.
    caller.join();
    ASSERT_TRUE(answer->ok());
    EXPECT_EQ(answer->value().value, 5);
}

TEST_F(Commands, TakeBlobAnswersRawBytesOnce) {
    const auto id = bridge->store_blob({0x89, 'P', 'N', 'G'});
    const auto first = invoke("automation_take_blob", {{"id", id}});
    EXPECT_EQ(first.bytes, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    EXPECT_FALSE(first.json);
    // The first take removed the blob, so the same id is now refused with a rejection.
    EXPECT_EQ(invoke("automation_take_blob", {{"id", id}}).rejection, "No pending image " + std::to_string(id));
}

TEST_F(Commands, InfoWithTheEndpointOff) {
    const auto info = json::parse(*invoke("automation_info").json);
    // The address is reported even while nothing listens on it, so http_running is the member that
    // tells whether it can be used.
    EXPECT_EQ(info, json({{"exe_path", "/opt/oxapaint/bin/oxapaint"},
                          {"guide_path", nullptr},
                          {"http_error", nullptr},
                          {"http_running", false},
                          {"http_url", "http://127.0.0.1:" + std::to_string(port) + "/mcp"},
                          {"stdio", true}}));
    // Keys in ascending order on the wire.
    EXPECT_TRUE(invoke("automation_info").json->starts_with("{\"exe_path\":"));
}

TEST_F(Commands, InfoNamesTheInstalledGuide) {
    // The process id keeps test runs that overlap on one machine out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("oxapaint-share-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    page->resources = folder;
    // The folder alone is not enough: guide_path stays null until AGENTS.md exists in it.
    EXPECT_TRUE(json::parse(*invoke("automation_info").json)["guide_path"].is_null());
    // The temporary stream closes at the end of this statement, so the file is there for the next
    // call, which has to look again rather than reuse the earlier null.
    std::ofstream(folder / "AGENTS.md") << "manual";
    EXPECT_EQ(json::parse(*invoke("automation_info").json)["guide_path"], (folder / "AGENTS.md").string());
    std::filesystem::remove_all(folder);
}

TEST_F(Commands, SetHttpSwitchesAndReportsFailures) {
    EXPECT_EQ(invoke("automation_set_http", {{"enabled", true}}).json, "null");
    EXPECT_EQ(json::parse(*invoke("automation_info").json)["http_running"], true);
    EXPECT_EQ(invoke("automation_set_http", {{"enabled", false}}).json, "null");

    // Takes the port to make the next switch-on fail. The endpoint has to be off by now, or the
    // port would still be in use, and the holder must outlive the call below.
    testing_support::PortHolder holder(port);
    const auto refused = invoke("automation_set_http", {{"enabled", true}});
    ASSERT_TRUE(refused.rejection);
    // Only the start is compared, because the reason after the colon is not fixed here.
    EXPECT_TRUE(refused.rejection->starts_with("Port " + std::to_string(port) + " is unavailable: ")) << *refused.rejection;
    const auto info = json::parse(*invoke("automation_info").json);
    EXPECT_EQ(info["http_running"], false);
    // The failure is kept: automation_info repeats the exact text with which the command was
    // rejected.
    EXPECT_EQ(info["http_error"], *refused.rejection);
}

}  // namespace
