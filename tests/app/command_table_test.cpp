// The command table: lookup, argument checks before any body runs, the
// shell's own commands and the browser opener.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <limits>
#include <set>

#include "commands/app_commands.hpp"
#include "commands/command_catalog.hpp"
#include "commands/donation_command.hpp"
#include "recording_reply.hpp"

using testing_support::Answer;
using testing_support::AnswerLog;

namespace {

struct LaunchRecord {
    std::vector<std::string> argv;
    std::function<void(commands::ChildExit)> on_exit;
};

// A table with the real bodies, a task runner that keeps its tasks and a
// child launcher that records what it would run.
class Table : public testing::Test {
protected:
    Table() {
        requests_ = std::make_shared<app::FileOpenRequests>();
        table_ = commands::build_command_table([this](std::function<void()> task) { tasks_.push_back(std::move(task)); },
                                               {requests_, [this](std::vector<std::string> argv, auto on_exit) {
                                                    launches_.push_back({std::move(argv), std::move(on_exit)});
                                                }});
    }

    // Dispatches and returns whether the table handled the name.
    bool invoke(const std::string& name, nlohmann::json args, AnswerLog& log) {
        shell::CommandCall call{name, std::move(args), "main"};
        shell::Reply reply = log.reply(name);
        const bool handled = table_->dispatch(call, reply);
        // A handled call must have taken the reply.
        EXPECT_EQ(reply.pending(), !handled) << name;
        return handled;
    }

    Answer answer_of(const std::string& name, nlohmann::json args) {
        AnswerLog log;
        EXPECT_TRUE(invoke(name, std::move(args), log)) << name;
        for (auto& task : std::exchange(tasks_, {})) task();
        const auto answer = log.answer();
        EXPECT_TRUE(answer.has_value()) << name;
        return answer.value_or(Answer{Answer::Kind::Rejected, "<no answer>", {}});
    }

    std::string rejection_of(const std::string& name, nlohmann::json args) {
        const Answer answer = answer_of(name, std::move(args));
        EXPECT_EQ(answer.kind, Answer::Kind::Rejected) << name << " answered " << answer.text;
        return answer.text;
    }

    std::shared_ptr<app::FileOpenRequests> requests_;
    std::shared_ptr<commands::CommandTable> table_;
    std::vector<std::function<void()>> tasks_;
    std::vector<LaunchRecord> launches_;
};

const std::vector<std::string> kCommands = {
    "take_open_files",      "pick_image_file",   "read_image_file",     "choose_image_file",
    "write_image_file",     "read_system_clipboard_image",              "update_platform",
    "open_update_download", "open_donation_url", "automation_ready",    "automation_reply",
    "automation_take_blob", "automation_info",   "automation_set_http",
};

// Arguments that satisfy each command's rules.
nlohmann::json valid_args(const std::string& name) {
    static const std::map<std::string, nlohmann::json> args = {
        {"pick_image_file", {{"projects", false}}},
        {"read_image_file", {{"path", "/tmp/a.png"}}},
        {"choose_image_file", {{"suggestedName", "a.png"}, {"format", "png"}}},
        {"write_image_file", {{"path", "/tmp/a.png"}, {"data", ""}}},
        {"open_update_download", {{"version", "1.0.12"}}},
        {"open_donation_url", {{"url", "http://example.com/"}}},
        {"automation_reply", {{"id", 1}, {"reply", nullptr}}},
        {"automation_take_blob", {{"id", 1}}},
        {"automation_set_http", {{"enabled", true}}},
    };
    const auto found = args.find(name);
    return found == args.end() ? nlohmann::json::object() : found->second;
}

}  // namespace

TEST_F(Table, HoldsExactlyTheFourteenCommands) {
    const auto names = table_->names();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), std::set<std::string>(kCommands.begin(), kCommands.end()));
}

TEST_F(Table, NamesMatchExactly) {
    for (const char* name : {"Update_platform", "UPDATE_PLATFORM", "update_platform ", " update_platform",
                             "update_platforms", "update_platfor", "update-platform", ""}) {
        AnswerLog log;
        // invoke() also checks that the reply was left to the shell.
        EXPECT_FALSE(invoke(name, nlohmann::json::object(), log)) << '"' << name << '"';
    }
}

TEST_F(Table, MissingOrMistypedArgumentsAreRefusedBeforeTheBody) {
    const struct {
        const char* command;
        nlohmann::json args;
        const char* rejection;
    } cases[] = {
        {"open_donation_url", nlohmann::json::object(), "The command open_donation_url needs the argument url."},
        {"open_donation_url", {{"URL", "https://example.com/"}}, "The command open_donation_url needs the argument url."},
        {"open_donation_url", {{"url", 5}}, "The argument url of the command open_donation_url must be a text."},
        {"open_donation_url", {{"url", nullptr}}, "The argument url of the command open_donation_url must be a text."},
        {"open_update_download", {{"version", {1, 0, 12}}}, "The argument version of the command open_update_download must be a text."},
        {"automation_set_http", {{"enabled", "true"}}, "The argument enabled of the command automation_set_http must be true or false."},
        {"automation_set_http", {{"enabled", 1}}, "The argument enabled of the command automation_set_http must be true or false."},
        {"pick_image_file", nlohmann::json::object(), "The command pick_image_file needs the argument projects."},
        {"choose_image_file", {{"suggestedName", "a.png"}}, "The command choose_image_file needs the argument format."},
        {"write_image_file", {{"path", "/a"}, {"data", false}}, "The argument data of the command write_image_file must be a text."},
        {"automation_reply", {{"id", 1}}, "The command automation_reply needs the argument reply."},
        {"automation_reply", {{"reply", 1}}, "The command automation_reply needs the argument id."},
        {"automation_take_blob", {{"id", -1}}, "The argument id of the command automation_take_blob must be an unsigned 64-bit integer."},
        {"automation_take_blob", {{"id", 1.5}}, "The argument id of the command automation_take_blob must be an unsigned 64-bit integer."},
        {"automation_take_blob", {{"id", 2.0}}, "The argument id of the command automation_take_blob must be an unsigned 64-bit integer."},
        {"automation_take_blob", {{"id", "7"}}, "The argument id of the command automation_take_blob must be an unsigned 64-bit integer."},
        {"automation_take_blob", nlohmann::json::parse(R"({"id": 18446744073709551616})"), "The argument id of the command automation_take_blob must be an unsigned 64-bit integer."},
        {"automation_take_blob", nlohmann::json::parse(R"({"id": -0.0})"), "The argument id of the command automation_take_blob must be an unsigned 64-bit integer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(rejection_of(c.command, c.args), c.rejection);
        EXPECT_TRUE(launches_.empty());
        EXPECT_TRUE(tasks_.empty()) << "an asynchronous body was queued";
    }
}

TEST_F(Table, AnArgumentObjectThatIsNotAnObjectLacksEveryKey) {
    EXPECT_EQ(rejection_of("open_donation_url", nlohmann::json::array({"https://example.com/"})),
              "The command open_donation_url needs the argument url.");
}

TEST_F(Table, IdsCoverTheWholeUnsignedRange) {
    // Passes the check and reaches the body (which is not in this build).
    for (const std::uint64_t id : {std::uint64_t{0}, std::numeric_limits<std::uint64_t>::max()}) {
        EXPECT_EQ(rejection_of("automation_take_blob", {{"id", id}}), commands::not_available_text("automation_take_blob"));
    }
    const auto signed_zero = nlohmann::json{{"id", std::int64_t{0}}};
    EXPECT_EQ(rejection_of("automation_take_blob", signed_zero), commands::not_available_text("automation_take_blob"));
}

TEST_F(Table, CommandsWhoseBodiesWereNotAddedSaySo) {
    for (const char* name : {"pick_image_file", "read_image_file", "choose_image_file", "write_image_file",
                             "read_system_clipboard_image", "automation_ready", "automation_reply",
                             "automation_take_blob", "automation_info", "automation_set_http"}) {
        EXPECT_EQ(rejection_of(name, valid_args(name)), "The command " + std::string(name) + " is not available in this build.");
    }
}

TEST_F(Table, FileCommandsRunAsTasks) {
    AnswerLog log;
    ASSERT_TRUE(invoke("read_image_file", {{"path", "/tmp/a.png"}}, log));
    EXPECT_EQ(log.count(), 0) << "answered on the calling thread";
    ASSERT_EQ(tasks_.size(), 1u);
    tasks_.front()();
    EXPECT_EQ(log.count(), 1);
}

TEST_F(Table, ExtraKeysAreIgnored) {
    const nlohmann::json extra = {{"version", "1.0.12"}, {"url", 7}, {"Version", nullptr}};
    EXPECT_EQ(rejection_of("open_update_download", extra), "Unsupported platform");
    const Answer answer = answer_of("update_platform", {{"anything", {1, 2}}});
    EXPECT_EQ(answer.kind, Answer::Kind::Json);
    EXPECT_EQ(json_of(answer), "unsupported");
}

TEST_F(Table, ReleaseVersions) {
    const struct {
        const char* version;
        bool valid;
    } cases[] = {
        {"1.0.12", true},  {"0.0.0", true},   {"10.200.3000", true}, {"123456789012345678901234567890.0.1", true},
        {"1.0", false},    {"1.0.12.1", false}, {"01.0.0", false},   {"1.00.0", false},
        {"1..2", false},   {"1.0.x", false},  {"", false},           {".1.2", false},
        {"1.2.", false},   {"1.2.-3", false}, {"1.2.+3", false},     {" 1.2.3", false},
        {"1.2.3 ", false}, {"\xd9\xa1.2.3", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rejection_of("open_update_download", {{"version", c.version}}),
                  c.valid ? "Unsupported platform" : "Invalid release version")
            << '"' << c.version << '"';
    }
    EXPECT_TRUE(launches_.empty()) << "nothing is ever opened";
}

TEST_F(Table, DonationAddressesThatAreRefused) {
    const std::string long_path = "https://example.com/" + std::string(2049 - 20, 'a');
    ASSERT_EQ(long_path.size(), 2049u);
    for (const std::string& url : std::vector<std::string>{
             "http://example.com/", "https://exa mple.com/", "https://example.com/a b", "https://user@example.com/",
             "https://:secret@example.com/", "https://user:secret@example.com/", long_path, "not a url", "",
             "https://", "https:///x", "mailto:someone@example.com", "https://example.com/\x7f",
             "https://example.com/\t", std::string("https://example.com/\0", 21),
             "https://evil.example\\@good.example/", "javascript:alert(1)//https://example.com/"}) {
        EXPECT_EQ(rejection_of("open_donation_url", {{"url", url}}), "Invalid donation address")
            << testing::PrintToString(url);
    }
    EXPECT_TRUE(launches_.empty());
}

TEST_F(Table, DonationAddressIsOpenedInItsSerialisedForm) {
    const std::string at_limit = "https://EXAMPLE.com:443/give?x=" + std::string(2048 - 31, 'q');
    ASSERT_EQ(at_limit.size(), 2048u);
    const struct {
        std::string url;
        std::string opened;
    } cases[] = {
        {"https://example.com/donate?ref=app#top", "https://example.com/donate?ref=app#top"},
        {"HTTPS://Example.COM", "https://example.com/"},
        {at_limit, "https://example.com/give?x=" + std::string(2048 - 31, 'q')},
    };
    for (const auto& c : cases) {
        launches_.clear();
        AnswerLog log;
        ASSERT_TRUE(invoke("open_donation_url", {{"url", c.url}}, log));
        ASSERT_EQ(launches_.size(), 1u);
        EXPECT_EQ(launches_[0].argv, (std::vector<std::string>{"xdg-open", c.opened}));
        // The answer waits for the opener's exit; dispatch has returned.
        EXPECT_EQ(log.count(), 0);
        launches_[0].on_exit(commands::ChildExit{0, true, 0, 0});
        ASSERT_TRUE(log.answer().has_value());
        EXPECT_EQ(log.answer()->kind, Answer::Kind::Json);
        EXPECT_EQ(log.answer()->text, "null");
    }
}

TEST_F(Table, DonationOpenerFailures) {
    const auto open_and_finish = [&](std::vector<commands::ChildExit> exits) {
        launches_.clear();
        AnswerLog log;
        EXPECT_TRUE(invoke("open_donation_url", {{"url", "https://example.com/give"}}, log));
        for (std::size_t i = 0; i < exits.size(); ++i) {
            EXPECT_EQ(launches_.size(), i + 1);
            if (launches_.size() != i + 1) break;
            launches_[i].on_exit(exits[i]);
        }
        return log.answer();
    };

    auto answer = open_and_finish({{0, true, 4, 0}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Answer::Kind::Rejected);
    EXPECT_EQ(answer->text, "open_donation_url failed: xdg-open exited with status 4.");

    answer = open_and_finish({{0, false, 0, 9}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "open_donation_url failed: xdg-open was ended by signal 9.");

    // Without xdg-open the address goes to gio, after "--".
    answer = open_and_finish({{ENOENT, false, 0, 0}, {0, true, 0, 0}});
    ASSERT_EQ(launches_.size(), 2u);
    EXPECT_EQ(launches_[1].argv, (std::vector<std::string>{"gio", "open", "--", "https://example.com/give"}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "null");

    answer = open_and_finish({{ENOENT, false, 0, 0}, {0, true, 2, 0}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "open_donation_url failed: gio exited with status 2.");

    answer = open_and_finish({{ENOENT, false, 0, 0}, {ENOENT, false, 0, 0}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->kind, Answer::Kind::Rejected);
    EXPECT_EQ(answer->text, "No such file or directory (os error 2)");

    answer = open_and_finish({{EACCES, false, 0, 0}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "Permission denied (os error 13)") << "only a missing xdg-open falls back";
}

TEST_F(Table, TakeOpenFilesEmptiesTheQueueOldestFirst) {
    Answer answer = answer_of("take_open_files", nlohmann::json::object());
    EXPECT_EQ(answer.text, "[]");
    requests_->push_open_batch({"a.png", "/b.png"}, "/home/u");
    requests_->push_open_batch({"c.png"}, "/tmp");
    answer = answer_of("take_open_files", nlohmann::json::object());
    EXPECT_EQ(json_of(answer), nlohmann::json::parse(R"([["/home/u/a.png","/b.png"],["/tmp/c.png"]])"));
    EXPECT_EQ(answer_of("take_open_files", nlohmann::json::object()).text, "[]");
}

TEST(CommandTableAdd, AnotherAreaReplacesAPlaceholder) {
    commands::CommandTable table([](std::function<void()> task) { task(); });
    for (auto& entry : commands::command_catalog()) table.add(std::move(entry));
    table.add(commands::catalog_entry("automation_info", [](const shell::CommandCall&, shell::Reply reply) {
        reply.resolve({{"stdio", false}});
    }));
    AnswerLog log;
    shell::CommandCall call{"automation_info", nlohmann::json::object(), "main"};
    shell::Reply reply = log.reply(call.name);
    ASSERT_TRUE(table.dispatch(call, reply));
    ASSERT_TRUE(log.answer());
    EXPECT_EQ(log.answer()->text, R"({"stdio":false})");
    EXPECT_EQ(table.names().size(), 14u);
}

TEST(CommandTableAdd, ABodyThatThrowsStillAnswers) {
    commands::CommandTable table({});
    table.add({"boom", {}, commands::Runs::Synchronous, [](const shell::CommandCall&, shell::Reply) {
                   throw std::runtime_error("bad");
               }});
    AnswerLog log;
    shell::CommandCall call{"boom", nlohmann::json::object(), "main"};
    shell::Reply reply = log.reply(call.name);
    EXPECT_TRUE(table.dispatch(call, reply));
    ASSERT_TRUE(log.answer());
    EXPECT_EQ(log.answer()->kind, Answer::Kind::Rejected);
}
