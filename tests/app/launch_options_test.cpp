// The launch grammar, the port rules and the order in which the command
// line is read.
#include <gtest/gtest.h>

#include "app/command_line.hpp"
#include "app/launch_options.hpp"

using app::LaunchError;
using app::LaunchOptions;

namespace {

// Tests the steps from command-line text to a launch decision: the port text, the option grammar,
// and the whole line together with the port variable. Results are variants, so the tests check
// which alternative came back, with holds_alternative or with a std::get that throws on the wrong
// one. port_error builds the one message expected for a bad port, wherever the text came from,
// with the refused text repeated unchanged at its end.
std::string port_error(std::string_view text) {
    return "Port must be an integer from 1 to 65535: " + std::string(text);
}

}  // namespace

TEST(ParsePort, AcceptedAndRefusedTexts) {
    // An accepted text is at most one plus sign followed by ASCII digits whose value is 1 to
    // 65535. Leading zeros do not count towards a limit, so the long run of zeros ending in 1 is
    // port 1, while twenty nines must be refused and not wrap round to some valid number.
    const struct {
        const char* text;
        int port;  // 0: refused
    } cases[] = {
        {"1", 1},         {"65535", 65535}, {"+8080", 8080}, {"000047816", 47816}, {"00080", 80},
        {"0000000000000000000000001", 1},   {"", 0},         {"+", 0},             {"-", 0},
        {"0", 0},         {"000", 0},       {"65536", 0},    {"-8080", 0},         {"++80", 0},
        {" 80", 0},       {"80 ", 0},       {"8 0", 0},      {"0x50", 0},          {"80.0", 0},
        {"99999999999999999999", 0},        {"\xd9\xa1", 0},  // an Arabic-Indic digit one
    };
    for (const auto& c : cases) {
        const auto parsed = app::parse_port(c.text);
        // 0 can mark a refusal because no accepted text yields it: "0" and "000" are refused
        // themselves.
        if (c.port == 0) {
            ASSERT_TRUE(std::holds_alternative<LaunchError>(parsed)) << '"' << c.text << '"';
            EXPECT_EQ(std::get<LaunchError>(parsed).message, port_error(c.text));
        } else {
            ASSERT_TRUE(std::holds_alternative<std::uint16_t>(parsed)) << '"' << c.text << '"';
            EXPECT_EQ(std::get<std::uint16_t>(parsed), c.port) << c.text;
        }
    }
}

TEST(ParseLaunchOptions, Grammar) {
    const auto options = [](std::vector<std::string> files, std::uint16_t port, bool mcp, bool agent, bool window) {
        return LaunchOptions{std::move(files), port, mcp, agent, window};
    };
    // The less obvious rules are these. The last port wins, so 9000 then 9001 gives 9001, and
    // naming a port also switches the agent flag on. An empty argument is a file. Only the first
    // "--" ends the options: in "-- -- -x" the second one is a file, and --mcp-http=0 after it is
    // not checked as a port.
    const struct {
        std::vector<std::string> arguments;
        LaunchOptions expected;
    } cases[] = {
        {{}, options({}, 1234, false, false, false)},
        {{"a.png", "b.png"}, options({"a.png", "b.png"}, 1234, false, false, false)},
        {{""}, options({""}, 1234, false, false, false)},
        {{"--mcp"}, options({}, 1234, true, false, false)},
        {{"--agent"}, options({}, 1234, false, true, false)},
        {{"--mcp-http"}, options({}, 1234, false, true, false)},
        {{"--new-window", "x.oxap"}, options({"x.oxap"}, 1234, false, false, true)},
        {{"--mcp", "--agent"}, options({}, 1234, true, true, false)},
        {{"--mcp-http=+9000"}, options({}, 9000, false, true, false)},
        {{"--mcp-http=9000", "--mcp-http=9001"}, options({}, 9001, false, true, false)},
        {{"a.png", "--", "--mcp"}, options({"a.png", "--mcp"}, 1234, false, false, false)},
        {{"--", "--", "-x", "--mcp-http=0"}, options({"--", "-x", "--mcp-http=0"}, 1234, false, false, false)},
        {{"a.png", "--agent", "--agent", "b.png"}, options({"a.png", "b.png"}, 1234, false, true, false)},
    };
    for (const auto& c : cases) {
        // The default port comes from the caller, so 1234 in a result shows that no option
        // replaced it.
        const auto parsed = app::parse_launch_options(c.arguments, 1234);
        // The streamed part is evaluated only if the assertion fails, when the variant does hold a
        // LaunchError.
        ASSERT_TRUE(std::holds_alternative<LaunchOptions>(parsed)) << std::get<LaunchError>(parsed).message;
        EXPECT_EQ(std::get<LaunchOptions>(parsed), c.expected) << testing::PrintToString(c.arguments);
    }
}

TEST(ParseLaunchOptions, Errors) {
    // Arguments are read from left to right and the first bad one is reported: -x is named and not
    // --y, and --bogus hides the bad port after it. Files or a valid port ahead of the error do
    // not rescue the list.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"-"}, "Unknown option: -. Use --help."},
        {{"--MCP"}, "Unknown option: --MCP. Use --help."},
        {{"--help=x"}, "Unknown option: --help=x. Use --help."},
        {{"--mcp-http:9000"}, "Unknown option: --mcp-http:9000. Use --help."},
        {{"a.png", "-x", "--y"}, "Unknown option: -x. Use --help."},
        {{"--mcp-http="}, port_error("")},
        {{"--mcp-http=0"}, port_error("0")},
        {{"--mcp-http= 9000"}, port_error(" 9000")},
        {{"--mcp-http=9000", "--bogus"}, "Unknown option: --bogus. Use --help."},
        {{"--bogus", "--mcp-http=x"}, "Unknown option: --bogus. Use --help."},
    };
    for (const auto& c : cases) {
        const auto parsed = app::parse_launch_options(c.arguments, app::kDefaultPort);
        ASSERT_TRUE(std::holds_alternative<LaunchError>(parsed)) << testing::PrintToString(c.arguments);
        EXPECT_EQ(std::get<LaunchError>(parsed).message, c.message);
    }
}

TEST(ReadCommandLine, InformationNeverReadsThePortVariable) {
    // The port variable is passed as a function, so a reader that reports a failure proves it was
    // never consulted. ADD_FAILURE does not return, which lets it stand in a lambda with a result.
    const auto forbidden = []() -> std::optional<std::string> {
        ADD_FAILURE() << "the port variable was read";
        return "not a port";
    };
    // An information option counts anywhere: ahead of an unknown option, in first place where the
    // other rows have the program name, and even after "--", where the launch grammar would take
    // it as a file.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"oxapaint", "--license", "--bogus"},
                                                     {"--version"},
                                                     {"oxapaint", "--", "--guide"}}) {
        const auto decision = app::read_command_line(arguments, forbidden);
        EXPECT_TRUE(std::holds_alternative<app::ShowInformation>(decision)) << testing::PrintToString(arguments);
    }
}

TEST(ReadCommandLine, PortVariableFeedsTheOptions) {
    // Wraps a fixed value as a reader. The inner lambda captures a copy because the parameter is
    // gone once the outer one returns.
    const auto with = [](std::optional<std::string> value) { return [value] { return value; }; };
    const auto launch = [&](std::optional<std::string> value, std::vector<std::string> arguments) {
        return app::read_command_line(arguments, with(std::move(value)));
    };
    EXPECT_EQ(std::get<app::Launch>(launch("+8080", {"oxapaint"})).options.port, 8080);
    EXPECT_EQ(std::get<app::Launch>(launch(std::nullopt, {"oxapaint"})).options.port, app::kDefaultPort);
    // Not text: taken as absent.
    EXPECT_EQ(std::get<app::Launch>(launch("80\xff", {"oxapaint"})).options.port, app::kDefaultPort);
    // An explicit option beats the variable: 9000 is used and 8080 is not.
    EXPECT_EQ(std::get<app::Launch>(launch("8080", {"oxapaint", "--mcp-http=9000"})).options.port, 9000);
    // The variable is checked before the options.
    EXPECT_EQ(std::get<LaunchError>(launch("x", {"oxapaint", "--bogus"})).message, port_error("x"));
}
