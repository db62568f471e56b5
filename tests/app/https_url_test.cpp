// The narrow https parser: what it accepts it reads exactly as the WHATWG
// URL Standard does (checked against Node's URL, an implementation of the
// standard), and the risky forms are refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "commands/https_url.hpp"

using commands::parse_https_url;

namespace {

// Tests the https parser with fixed tables of accepted and refused texts and by comparison with
// Node's URL class. href condenses a parse to its serialised form, or to nothing when the text is
// refused, which is what the tables compare. For the comparison, whatwg_readings sends a whole
// list of inputs through one Node process by way of temporary JSON files, and expect_agreement
// walks both readings side by side. Agreement is one-sided: an input refused here is skipped,
// whatever Node makes of it.
std::optional<std::string> href(std::string_view text) {
    const auto url = parse_https_url(text);
    if (!url) return std::nullopt;
    return url->serialize();
}

// Node's reading of each input: {href, protocol, username, password,
// hostname} or null when it refuses.
nlohmann::json whatwg_readings(const std::vector<std::string>& inputs) {
    const auto folder = std::filesystem::temp_directory_path();
    // The process id in both names keeps test processes that run at the same time from overwriting
    // each other's files.
    const auto in_path = folder / ("oxapaint-url-in-" + std::to_string(getpid()) + ".json");
    const auto out_path = folder / ("oxapaint-url-out-" + std::to_string(getpid()) + ".json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // Node starts to read the file.
    std::ofstream(in_path) << nlohmann::json(inputs).dump();
    // With node -e the extra arguments start at process.argv[1], so that is the input path and
    // argv[2] the output path. An address that makes URL throw becomes null instead of being left
    // out, which keeps the output in step with the input.
    const std::string script =
        "const fs=require('fs');"
        "const inputs=JSON.parse(fs.readFileSync(process.argv[1],'utf8'));"
        "const out=inputs.map(s=>{try{const u=new URL(s);return {href:u.href,protocol:u.protocol,"
        "username:u.username,password:u.password,hostname:u.hostname};}catch(e){return null;}});"
        "fs.writeFileSync(process.argv[2],JSON.stringify(out));";
    const pid_t pid = fork();
    if (pid == 0) {
        // Node is started directly, without a shell, so the script and the paths need no quoting.
        execl(OXAPAINT_NODE, "node", "-e", script.c_str(), in_path.c_str(), out_path.c_str(), nullptr);
        // Reached only when execl fails. _exit ends the forked copy without running the test
        // program's exit handlers, and the parent sees 127 as a failed run.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream out(out_path);
    std::stringstream text;
    text << out.rdbuf();
    std::filesystem::remove(in_path);
    std::filesystem::remove(out_path);
    // A null JSON value stands for a failed run, and expect_agreement tells it from a real result
    // with is_array. Both temporary files are already removed at this point, so a failure leaves
    // none behind.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return nullptr;
    return nlohmann::json::parse(text.str());
}

// Every input the parser accepts must be read the same way by the standard.
void expect_agreement(const std::vector<std::string>& inputs) {
    const nlohmann::json readings = whatwg_readings(inputs);
    ASSERT_TRUE(readings.is_array()) << "node did not run";
    // The loop pairs readings with inputs by index, which needs exactly one reading per input.
    ASSERT_EQ(readings.size(), inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto ours = parse_https_url(inputs[i]);
        if (!ours) continue;
        const nlohmann::json& theirs = readings[i];
        SCOPED_TRACE(inputs[i]);
        // Must stop here on null, because the lookups by key below need an object. The stop leaves
        // the whole function, so later inputs are not compared after such a failure.
        ASSERT_FALSE(theirs.is_null()) << "accepted here, refused by the standard";
        EXPECT_EQ(theirs["href"], ours->serialize());
        EXPECT_EQ(theirs["protocol"], "https:");
        // Empty credentials confirm that the standard, too, took nothing in front of the host as
        // user information.
        EXPECT_EQ(theirs["username"], "");
        EXPECT_EQ(theirs["password"], "");
        EXPECT_EQ(theirs["hostname"], ours->host);
    }
}

}  // namespace

TEST(HttpsUrl, AcceptedForms) {
    // Each row gives an input and its serialised form. Scheme and host are lower-cased while the
    // path keeps its case. A port loses its leading zeros and vanishes if it is then 443: 0443 is
    // dropped, 00080 becomes 80 and 0 stays. A missing path becomes "/", also in front of a bare
    // "?" or "#". Only the last host label decides whether a host is numeric, so 0x10.example is
    // an ordinary name.
    const struct {
        const char* input;
        const char* serialised;
    } cases[] = {
        {"https://example.com", "https://example.com/"},
        {"HTTPS://Example.COM/Donate", "https://example.com/Donate"},
        {"https://example.com:443/x", "https://example.com/x"},
        {"https://example.com:0443/x", "https://example.com/x"},
        {"https://example.com:8443", "https://example.com:8443/"},
        {"https://example.com:00080/", "https://example.com:80/"},
        {"https://example.com:0/", "https://example.com:0/"},
        {"https://example.com?", "https://example.com/?"},
        {"https://example.com#", "https://example.com/#"},
        {"https://example.com?a=1&b=%20#frag?x#y", "https://example.com/?a=1&b=%20#frag?x#y"},
        {"https://1.2.3.4/", "https://1.2.3.4/"},
        {"https://255.0.0.10:444/", "https://255.0.0.10:444/"},
        {"https://123.example.com/", "https://123.example.com/"},
        {"https://0x10.example/", "https://0x10.example/"},
        {"https://example.com//double//slash/", "https://example.com//double//slash/"},
        {"https://example.com/a@b:c/~!$&'()*+,;=|", "https://example.com/a@b:c/~!$&'()*+,;=|"},
        {"https://example.com/.hidden/a..b/...", "https://example.com/.hidden/a..b/..."},
        {"https://example.com/?q=`{}^|", "https://example.com/?q=`{}^|"},
    };
    for (const auto& c : cases) {
        // A null second column would mean that a refusal is expected; the rows above all name a
        // result.
        EXPECT_EQ(href(c.input), c.serialised ? std::optional<std::string>(c.serialised) : std::nullopt) << c.input;
    }
}

TEST(HttpsUrl, RiskyFormsAreRefused) {
    for (const char* input : {
             // Parsers disagree on these hosts.
             "https://evil.example\\@good.example/", "https://good.example\\.evil.example/",
             "https:\\\\example.com/", "https://example.com\\path", "https:example.com", "https:/example.com",
             "https:///example.com", "https://user@example.com/", "https://:@example.com/", "https://@example.com/",
             "https://a:b@example.com/",
             // Hosts the standard rewrites or refuses.
             "https://exa%6Dple.com/", "https://xn--bcher-kva.example/", "https://b\xc3\xbc" "cher.example/",
             "https://example.com./", "https://a..b/", "https://.example/", "https://ex_ample.com/",
             "https://0x7f.1/", "https://127.1/", "https://010.0.0.1/", "https://1.2.3.4.5/", "https://256.0.0.1/",
             "https://example.123/", "https://example.0x1/", "https://example.0x/", "https://[::1]/",
             "https://example.com:", "https://example.com:65536/", "https://example.com:1:2/",
             "https://example.com:-1/", "https://example.com: 1/",
             // Paths the standard rewrites.
             "https://example.com/a/../b", "https://example.com/./b", "https://example.com/a/.",
             "https://example.com/%2e%2E/x", "https://example.com/.%2e", "https://example.com/a b",
             "https://example.com/<x>", "https://example.com/\"", "https://example.com/`", "https://example.com/{}",
             "https://example.com/^", "https://example.com/%zz", "https://example.com/%4", "https://example.com/\xc3\xa9",
             "https://example.com/?'", "https://example.com/?<", "https://example.com/#<", "https://example.com/#`",
             // Not https.
             "http://example.com/", "ftp://example.com/", "https//example.com/", "javascript:alert(1)", "",
             "https://", "https://?x", "https://#x", "https://:443/", " https://example.com/",
             "https://example.com/\x01", "https://example.com/\x7f"}) {
        // PrintToString escapes control bytes such as \x01, so a failing row stays readable in the
        // output.
        EXPECT_EQ(href(input), std::nullopt) << testing::PrintToString(std::string(input));
    }
}

TEST(HttpsUrl, AgreesWithTheStandardOnTheTables) {
    // Repeats the accepted rows and adds two hosts with hyphens at the edges of labels. An entry
    // the parser refuses would be skipped without a failure here; for the repeated rows, the
    // AcceptedForms test catches that.
    expect_agreement({"https://example.com", "HTTPS://Example.COM/Donate", "https://example.com:443/x",
                      "https://example.com:0443/x", "https://example.com:8443", "https://example.com:00080/",
                      "https://example.com:0/", "https://example.com?", "https://example.com#",
                      "https://example.com?a=1&b=%20#frag?x#y", "https://1.2.3.4/", "https://255.0.0.10:444/",
                      "https://123.example.com/", "https://0x10.example/", "https://example.com//double//slash/",
                      "https://example.com/a@b:c/~!$&'()*+,;=|", "https://example.com/.hidden/a..b/...",
                      "https://example.com/?q=`{}^|", "https://a-b.example-.co/x", "https://-a.b--c.example/"});
}

TEST(HttpsUrl, AgreesWithTheStandardOnGeneratedAddresses) {
    // Addresses built from pieces chosen for the places where parsers
    // differ; a fixed seed keeps the run repeatable.
    const std::vector<std::string> hosts = {"example.com", "EXAMPLE.com", "a-b.c", "1.2.3.4", "0.0.0.0",
                                            "1.2.3", "0x7f.0.0.1", "09.1.1.1", "a.0x", "a.1", "x.y.z",
                                            "ex%41mple.com", "a_b.c", "xn--a.b", "a..b", "a.", ".a", "",
                                            "a\\b", "a@b", "[::1]", "example.com:443", "example.com:08",
                                            "example.com:", "example.com:99999", "example.com:x"};
    const std::vector<std::string> pieces = {"",    "/",   "a",   ".",  "..",  "%2e", "%2E", "%41", "%",
                                             "%g1", "?",   "#",   "&",  "=",   "'",   "\"",  "<",   ">",
                                             "`",   "{",   "}",   "^",  "|",   "\\",  "@",   ":",   "~",
                                             "!",   "$",   "(",   "*",  "+",   ",",   ";",   "[",   "]"};
    // The C++ standard fixes the sequence this engine gives for a seed. Picking with % avoids the
    // library's distributions, whose results may differ between implementations.
    std::mt19937 random(20261218);
    std::vector<std::string> inputs;
    for (int i = 0; i < 4000; ++i) {
        std::string input = (i % 3 == 0 ? "HTTPS://" : "https://") + hosts[random() % hosts.size()];
        const int count = static_cast<int>(random() % 7);
        // Adds zero to six pieces, each with a slash in front about half the time, so dots and
        // escapes land both as whole path segments and glued to their neighbours. For example,
        // "/%2e" followed by "." forms a double-dot segment in mixed spelling.
        for (int p = 0; p < count; ++p) input += (random() % 2 ? "/" : "") + pieces[random() % pieces.size()];
        inputs.push_back(std::move(input));
    }
    std::size_t accepted = 0;
    // expect_agreement skips refused inputs, so a parser that refused everything would pass it.
    // The count must therefore exceed 200 of the 4000 inputs.
    for (const auto& input : inputs) accepted += parse_https_url(input).has_value();
    // The corpus must exercise acceptance, not only refusal.
    EXPECT_GT(accepted, inputs.size() / 20);
    expect_agreement(inputs);
}
