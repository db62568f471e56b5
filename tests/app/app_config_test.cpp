// The compiled-in configuration, the menu rule and how a launch's options
// shape the shell's configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/app_config.hpp"
#include "app/app_menu.hpp"
#include "app/shell_wiring.hpp"
#include "commands/app_commands.hpp"
#include "commands/command_catalog.hpp"
#include "commands/command_table.hpp"
#include "recording_reply.hpp"

namespace {

// Titles of the top level in menu order; what is inside a submenu is not looked at.
std::vector<std::string> top_level_texts(const shell::Menu& menu) {
    std::vector<std::string> texts;
    for (const auto& item : menu) texts.push_back(item.text);
    return texts;
}

// An empty submenu, since the Edit rule is tested on kind and title alone.
shell::MenuItem submenu(std::string text) { return {shell::MenuItem::Kind::Submenu, std::move(text), {}, {}}; }

}  // namespace

// Two builds must compare equal, and the shared record must equal a fresh one, so the result
// cannot depend on what ran before.
TEST(AppConfig, BuildsTheSameRecordEveryTime) {
    EXPECT_EQ(app::build_app_context(), app::build_app_context());
    EXPECT_EQ(app::app_context(), app::build_app_context());
}

TEST(AppConfig, MainWindowAndIcon) {
    const app::AppConfig config = app::build_app_context();
    // Stops the test here, since windows[0] would be out of range in an empty list.
    ASSERT_EQ(config.windows.size(), 1u);
    const shell::WindowSpec spec = app::to_window_spec(config.windows[0]);
    EXPECT_EQ(spec.label, "main");
    EXPECT_FALSE(spec.incognito);
    // The page the window loads is one of the embedded files.
    ASSERT_NE(config.embedded_files, nullptr);
    EXPECT_TRUE(config.embedded_files("/" + spec.page).has_value());
    EXPECT_EQ(config.window_icon.width, 32);
    EXPECT_EQ(config.window_icon.height, 32);
    // Four bytes for each pixel: 32 × 32 × 4 = 4096.
    EXPECT_EQ(config.window_icon.rgba.size(), 32u * 32u * 4u);
}

// Pins the page's grants by their number and by a few names that must or must not be there.
// Granting or withdrawing an operation means changing the count here as well.
TEST(AppConfig, PermissionSetGrantsDestroyButNoWindowChanges) {
    const auto permissions = app::page_permissions();
    EXPECT_EQ(permissions.size(), 93u);
    // The set drops repeated pairs, so equal sizes mean that no grant is listed twice.
    std::set<std::pair<std::string, std::string>> unique;
    for (const auto& p : permissions) unique.insert({p.family, p.operation});
    EXPECT_EQ(unique.size(), permissions.size()) << "a grant is listed twice";
    EXPECT_TRUE(unique.contains({"window", "destroy"}));
    EXPECT_TRUE(unique.contains({"event", "listen"}));
    // These are examples, not the full list of refused operations; a further grant would show up
    // in the count above.
    for (const char* refused : {"close", "hide", "set_title", "set_size", "set_position", "minimize", "show"}) {
        EXPECT_FALSE(unique.contains({"window", refused})) << refused;
    }
    // These two families are ruled out whatever the operation, so one grant from either fails the
    // test.
    for (const auto& [family, operation] : unique) {
        EXPECT_NE(family, "dialog") << "file dialogs go through the program's own commands";
        EXPECT_NE(family, "opener") << "web links go through the program's own commands";
    }
}

// Pins the finished menu, with its order and the version in the About item, so a new version
// number has to be entered here too.
TEST(AppMenu, TheStandardMenuLosesItsEditSubmenu) {
    const auto menu = app::build_menu(app::build_app_context());
    // In the other case the variant holds the error text, which is read only when the check fails.
    // Stopping here keeps the std::get below from throwing.
    ASSERT_TRUE(std::holds_alternative<shell::Menu>(menu)) << std::get<std::string>(menu);
    const auto& items = std::get<shell::Menu>(menu);
    EXPECT_EQ(top_level_texts(items), (std::vector<std::string>{"Oxa Paint", "File", "View", "Window", "Help"}));
    EXPECT_EQ(items.front().items.front().text, "About Oxa Paint 1.0.12");
}

// Seven items go in and five come out: the submenus at positions 0 and 5 go. A different case, a
// trailing space, a longer word or another kind of item is enough to stay.
TEST(AppMenu, EverySubmenuTitledExactlyEditGoes) {
    const shell::Menu menu = {submenu("Edit"), submenu("File"), submenu("edit"), submenu("Edit "),
                              {shell::MenuItem::Kind::Action, "Edit", {}, {}}, submenu("Edit"), submenu("Editor")};
    const shell::Menu result = app::without_edit_submenus(menu);
    EXPECT_EQ(top_level_texts(result), (std::vector<std::string>{"File", "edit", "Edit ", "Edit", "Editor"}));
    // Index 3 is the action item, because the first Edit submenu no longer stands before it.
    EXPECT_EQ(result[3].kind, shell::MenuItem::Kind::Action) << "an action item titled Edit stays";
}

// Assembles the shell's configuration for given launch options, with all other inputs held the
// same, so differences between the tests come from the options.
class ShellWiring : public testing::Test {
protected:
    shell::ShellConfig wire(const app::LaunchOptions& options) {
        // Made anew on each call, so no state passes from one configuration to the next.
        app::SharedStates states{std::make_shared<app::FileOpenRequests>(), std::make_shared<app::ImageFiles>(),
                                 std::make_shared<commands::CommandTable>(commands::TaskRunner{}), nullptr};
        // The launch arguments are never empty here, so an empty list in the result shows that the
        // options caused them to be dropped.
        return app::assemble_shell_config(app::build_app_context(), options, {"oxapaint", "--agent"}, states,
                                          app::AutomationWiring{[](auto) {}, [](auto&) {}});
    }
};

TEST_F(ShellWiring, NormalLaunchTakesPartInTheSingleInstanceRule) {
    const shell::ShellConfig config = wire(app::LaunchOptions{{}, 47816, false, true, false});
    EXPECT_EQ(config.identifier, "io.oxapaint.OxaPaint");
    EXPECT_EQ(config.page_scheme, "oxapaint");
    // A handler for second launches, together with the launch arguments below, is what marks a
    // launch as taking part.
    EXPECT_TRUE(static_cast<bool>(config.on_second_launch));
    EXPECT_EQ(config.launch_arguments, (std::vector<std::string>{"oxapaint", "--agent"}));
    ASSERT_EQ(config.windows.size(), 1u);
    EXPECT_FALSE(config.windows[0].incognito);
    EXPECT_TRUE(static_cast<bool>(config.commands));
    EXPECT_TRUE(static_cast<bool>(config.setup));
    ASSERT_TRUE(static_cast<bool>(config.build_menu));
    // Called rather than only tested for presence, so a menu that fails to build is noticed here.
    EXPECT_TRUE(std::holds_alternative<shell::Menu>(config.build_menu()));
    EXPECT_TRUE(config.assets("/index.html").has_value());
    ASSERT_EQ(config.schemes.size(), 1u);
    EXPECT_EQ(config.schemes[0].scheme, "oxa-core");
    // Served to the page's own origin only.
    shell::SchemeRequest foreign{"POST", "oxa-core://localhost/call", "/call", "https://evil.example", {}};
    EXPECT_EQ(config.schemes[0].handler(foreign).status, 403);
    // The page's origin gets through to the packet check (an empty packet is refused).
    shell::SchemeRequest page{"POST", "oxa-core://localhost/call", "/call", "oxapaint://localhost", {}};
    // 400 instead of 403, 404 or 405 shows that origin, route and method all passed and that the
    // core itself refused the body.
    EXPECT_EQ(config.schemes[0].handler(page).status, 400);
}

TEST_F(ShellWiring, IsolatedLaunchesKeepNoWebDataAndStayAlone) {
    // Either the first or the last of the three flags is enough to isolate a launch, and the
    // middle one, set in the third case, does not undo that. The normal launch above sets the
    // middle flag alone.
    for (const auto& options : {app::LaunchOptions{{}, 47816, true, false, false},
                                app::LaunchOptions{{"a.png"}, 47816, false, false, true},
                                app::LaunchOptions{{}, 47816, true, true, true}}) {
        const shell::ShellConfig config = wire(options);
        EXPECT_FALSE(static_cast<bool>(config.on_second_launch));
        EXPECT_TRUE(config.launch_arguments.empty());
        ASSERT_EQ(config.windows.size(), 1u);
        EXPECT_TRUE(config.windows[0].incognito);
    }
}

// False hands the call back as not handled; true would mean that the table had taken it.
TEST_F(ShellWiring, UnknownCommandsAreLeftToTheShell) {
    shell::ShellConfig config = wire(app::LaunchOptions{});
    shell::CommandCall call{"no_such_command", nlohmann::json::object(), "main"};
    shell::Reply reply;
    EXPECT_FALSE(config.commands(call, reply));
}

TEST(AutomationWiring, TheAutomationCommandsHaveTheirBodies) {
    // Tasks run at once on the calling thread, so an answer given from a task is already in the
    // log when dispatch returns and the test needs no waiting.
    auto table = commands::build_command_table([](std::function<void()> task) { task(); },
                                               {std::make_shared<app::FileOpenRequests>(), {}});
    app::wire_automation(*table, app::LaunchOptions{{}, 47816, true, false, false}, 1);
    EXPECT_EQ(table->names().size(), 14u);
    // Sends one call through the table and gives back what was answered. A command that left no
    // answer counts as rejected with the text "none".
    const auto answer = [&](const std::string& name, nlohmann::json args) {
        testing_support::AnswerLog log;
        shell::CommandCall call{name, std::move(args), "main"};
        shell::Reply reply = log.reply(name);
        EXPECT_TRUE(table->dispatch(call, reply));
        return log.answer().value_or(testing_support::Answer{testing_support::Answer::Kind::Rejected, "none", {}});
    };
    const auto info = answer("automation_info", nlohmann::json::object());
    // The answer's text is printed on failure, and the test stops before text that is not JSON
    // would be parsed.
    ASSERT_EQ(info.kind, testing_support::Answer::Kind::Json) << info.text;
    const auto fields = testing_support::json_of(info);
    EXPECT_EQ(fields["stdio"], true);
    // The port in the address is the one from the launch options above.
    EXPECT_EQ(fields["http_url"], "http://127.0.0.1:47816/mcp");
    for (const char* name : {"automation_ready", "automation_reply", "automation_take_blob", "automation_set_http"}) {
        // One object carries members for different commands, so the loop needs no case for each
        // name.
        nlohmann::json args = {{"id", 1}, {"reply", nullptr}, {"enabled", false}};
        // Only the not-available text fails here; whether a command accepts these arguments is not
        // tested.
        EXPECT_NE(answer(name, args).text, commands::not_available_text(name)) << name;
    }
}
