// The executable's command line, run as a subprocess without a display:
// information texts, launch errors and their exit codes, byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/information_texts.hpp"
#include "mcp/catalog.hpp"
#include "child_capture.hpp"

namespace {

using Outcome = testing_support::Captured;

// Runs the executable with exactly these arguments (the first is the
// program name) and environment.
Outcome run_program(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    return testing_support::run_captured([&] { execve(OXAPAINT_EXECUTABLE, argv.data(), envp.data()); });
}

class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("oxapaint-cli-" + std::to_string(getpid()));
        std::filesystem::create_directories(home_ / "run");
        std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);
    }
    void TearDown() override { std::filesystem::remove_all(home_); }

    // No display, a private home and runtime folder, so no running editor
    // of the user is ever reached.
    std::vector<std::string> environment(const std::optional<std::string>& port) const {
        std::vector<std::string> env = {"PATH=/usr/bin:/bin", "HOME=" + home_.string(),
                                        "XDG_RUNTIME_DIR=" + (home_ / "run").string()};
        if (port) env.push_back("OXAPAINT_MCP_PORT=" + *port);
        return env;
    }

    std::filesystem::path home_;
};

const std::string kHelp = std::string(app::help_text()) + "\n";
const std::string kVersion = "Oxa Paint 1.0.12 (45)\n\n";
const std::string kNotice = std::string(app::software_notice()) + "\n";
const std::string kManual = std::string(mcp::agent_manual_text()) + "\n";
const std::string kCatalogue = std::string(mcp::tools_json_text()) + "\n";

std::string unknown(const std::string& option) { return "Unknown option: " + option + ". Use --help.\n"; }
std::string bad_port(const std::string& text) { return "Port must be an integer from 1 to 65535: " + text + "\n"; }

// A launch that passed the command line reaches the window shell, which
// ends at once without a display: never an exit code 0 or 2, and nothing on
// standard output.
constexpr int kReachedShell = -100;

}  // namespace

TEST_F(CommandLine, Table) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> port;
        int code;
        std::string out;
        std::optional<std::string> err;  // checked when given
    } cases[] = {
        // Information, by priority, in any argument.
        {{"oxapaint", "--help"}, {}, 0, kHelp, ""},
        {{"oxapaint", "-h"}, {}, 0, kHelp, ""},
        {{"oxapaint", "--version"}, {}, 0, kVersion, ""},
        {{"oxapaint", "-V"}, {}, 0, kVersion, ""},
        {{"oxapaint", "--list", "--help"}, {}, 0, kHelp, ""},
        {{"oxapaint", "--license", "--version"}, {}, 0, kVersion, ""},
        {{"oxapaint", "--", "--help"}, {}, 0, kHelp, ""},
        {{"oxapaint", "a.png", "--", "-V"}, {}, 0, kVersion, ""},
        {{"--help"}, {}, 0, kHelp, ""},  // the program name counts too
        {{"oxapaint", "--bogus", "--help"}, {}, 0, kHelp, ""},
        {{"oxapaint", "--license"}, {}, 0, kNotice, ""},
        {{"oxapaint", "--license", "--bogus"}, {}, 0, kNotice, ""},
        {{"oxapaint", "--guide", "--list"}, {}, 0, kManual, ""},
        {{"oxapaint", "--list", "--license"}, {}, 0, kCatalogue, ""},
        {{"oxapaint", "--license", "--guide"}, "abc", 0, kManual, ""},
        // The port variable is read only after the information options...
        {{"oxapaint", "--help"}, "abc", 0, kHelp, ""},
        {{"oxapaint", "--license"}, "abc", 0, kNotice, ""},
        // ...and before the launch options.
        {{"oxapaint", "--bogus"}, "abc", 2, "", bad_port("abc")},
        {{"oxapaint"}, "", 2, "", bad_port("")},
        {{"oxapaint"}, " 8080", 2, "", bad_port(" 8080")},
        {{"oxapaint"}, "65536", 2, "", bad_port("65536")},
        {{"oxapaint", "--bogus"}, "80\xff", 2, "", unknown("--bogus")},  // not text: absent
        // Launch errors: the first bad argument decides.
        {{"oxapaint", "--help=x"}, {}, 2, "", unknown("--help=x")},
        {{"oxapaint", "-"}, {}, 2, "", unknown("-")},
        {{"oxapaint", "--MCP"}, {}, 2, "", unknown("--MCP")},
        {{"oxapaint", "a.png", "--x", "--y"}, {}, 2, "", unknown("--x")},
        {{"oxapaint", "--mcp-http="}, {}, 2, "", bad_port("")},
        {{"oxapaint", "--mcp-http=70000"}, {}, 2, "", bad_port("70000")},
        {{"oxapaint", "--mcp-http=9000", "--mcp-http=x"}, {}, 2, "", bad_port("x")},
        {{"oxapaint", "a\xff.png"}, {}, 2, "", "The argument \"a\xef\xbf\xbd.png\" is not valid UTF-8 text.\n"},
        {{"oxapaint", "--help", "\xc0\x80"}, {}, 2, "", "The argument \"\xef\xbf\xbd\xef\xbf\xbd\" is not valid UTF-8 text.\n"},
        // Accepted launches.
        {{"oxapaint", "a.png", "--", "--mcp", "--bogus"}, {}, kReachedShell, "", std::nullopt},
        {{"oxapaint", "--mcp", "--agent", "--new-window", ""}, "+8080", kReachedShell, "", std::nullopt},
        {{"oxapaint", "--mcp-http=000047816"}, {}, kReachedShell, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + (c.port ? " port " + *c.port : ""));
        const Outcome outcome = run_program(c.arguments, environment(c.port));
        if (c.code == kReachedShell) {
            EXPECT_NE(outcome.code, 0);
            EXPECT_NE(outcome.code, 2);
            EXPECT_NE(outcome.code, 127) << "the executable did not start";
        } else {
            EXPECT_EQ(outcome.code, c.code);
        }
        EXPECT_EQ(outcome.out, c.out);
        if (c.err) {
            EXPECT_EQ(outcome.err, *c.err);
        }
    }
}

TEST(InformationTexts, HelpAndVersionShape) {
    const std::string_view help = app::help_text();
    EXPECT_EQ(help.size(), 1626u);
    EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 28);
    EXPECT_TRUE(help.ends_with("for the current session.\n"));
    // The one line with an extra space before its description.
    EXPECT_NE(help.find("\n  oxapaint.exe --mcp-http[=PORT]     Enable local Streamable HTTP MCP\n"), std::string::npos);
    EXPECT_NE(help.find("\n  .\\oxa-cli.ps1 -Help | -Guide | -List\n"), std::string::npos);
    EXPECT_EQ(app::version_line(), "Oxa Paint 1.0.12 (45)\n");
    const std::string_view notice = app::software_notice();
    EXPECT_TRUE(notice.starts_with("Oxa Paint 1.0.12")) << notice;
    EXPECT_TRUE(notice.ends_with("\n"));
}
