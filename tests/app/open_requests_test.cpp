// The open queue and a later launch handed to the running instance.
#include <gtest/gtest.h>

#include "app/file_open_requests.hpp"
#include "app/image_files.hpp"
#include "app/second_launch.hpp"

namespace {

// Records what start-up code asks of the shell, in order.
class FakeApplication : public shell::Application {
public:
    // One line per emit or bring_forward, in call order, so a test can compare the whole sequence
    // at once.
    std::vector<std::string> calls;

    // Runs the task at once on the calling thread, so posted work is finished when the call under
    // test returns.
    void post(std::function<void()> task) override { task(); }
    void emit(const std::string& event, const nlohmann::json& payload) override {
        calls.push_back("emit " + event + " " + payload.dump());
    }
    std::optional<std::string> evaluate(const std::string&, std::string) override { return std::nullopt; }
    bool window_exists(const std::string&) override { return true; }
    void bring_forward(const std::string& label) override { calls.push_back("forward " + label); }
    void exit(int) override {}
    // There is no dialog object to return by reference, so a test that asked for one would end the
    // run here.
    shell::Dialogs& dialogs() override { std::abort(); }
};

}  // namespace

TEST(OpenPaths, RelativePathsJoinTheLaunchFolder) {
    // The join is purely textual: "..", "." and "~" stay as written, and a slash is added only if
    // a non-empty base lacks one at its end. An absolute path ignores the base, and an empty path
    // gives the folder with a closing slash. A byte that is not valid UTF-8, on either side,
    // becomes U+FFFD (ef bf bd), while a valid accented letter passes through.
    const struct {
        const char* base;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/Users/x", "a.png", "/Users/x/a.png"},
        {"/Users/x", "../a.png", "/Users/x/../a.png"},
        {"/Users/x", "./b/../a.png", "/Users/x/./b/../a.png"},
        {"/Users/x", "", "/Users/x/"},
        {"/Users/x/", "a.png", "/Users/x/a.png"},
        {"/", "a.png", "/a.png"},
        {"", "a.png", "a.png"},
        {"", "", ""},
        {"/Users/x", "/abs/a.png", "/abs/a.png"},
        {"/Users/x", "//net/a.png", "//net/a.png"},
        {"/Users/x", "~/a.png", "/Users/x/~/a.png"},
        {"/Users/x", "caf\xc3\xa9.png", "/Users/x/caf\xc3\xa9.png"},
        {"/Users/x", "a\xff.png", "/Users/x/a\xef\xbf\xbd.png"},
        {"/Us\xfe", "a.png", "/Us\xef\xbf\xbd/a.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::resolve_open_path(c.base, c.path), c.expected) << '"' << c.base << "\" + \"" << c.path << '"';
    }
}

TEST(FileOpenRequests, BatchesStayTogetherOldestFirst) {
    app::FileOpenRequests requests;
    requests.push_open_batch({}, "/home/u");  // nothing queued
    requests.push_open_batch({"a.png", "b.png"}, "/home/u");
    requests.push_open_batch({""}, "/tmp");
    // Each push forms one batch, resolved against its own folder. The empty push leaves no batch
    // at all, whereas the push of one empty name leaves a batch holding "/tmp/".
    EXPECT_EQ(requests.take_all(), (std::vector<app::OpenBatch>{{"/home/u/a.png", "/home/u/b.png"}, {"/tmp/"}}));
    EXPECT_TRUE(requests.take_all().empty());
}

// googletest builds a new fixture for each test, so the queue, the calls and the reports start
// empty every time.
class SecondLaunch : public testing::Test {
protected:
    // Performs one hand-over with recorders as its services. The "http on" callback writes into
    // app_.calls and not into a log of its own, so its place among the shell calls can be checked.
    void hand_over(std::vector<std::string> arguments, std::string folder) {
        app::SecondLaunchServices services{requests_, [this](shell::Application&) { app_.calls.push_back("http on"); },
                                           [this](std::string_view text) { reports_.emplace_back(text); }};
        app::handle_second_launch(app_, shell::SecondLaunch{std::move(arguments), std::move(folder)}, services);
    }

    std::shared_ptr<app::FileOpenRequests> requests_ = std::make_shared<app::FileOpenRequests>();
    FakeApplication app_;
    std::vector<std::string> reports_;
};

TEST_F(SecondLaunch, FilesAreQueuedAgainstTheLaterLaunchFolder) {
    // The first argument is the program name and is not queued. After "--", the text --b.png is a
    // file.
    hand_over({"/usr/bin/oxapaint", "a.png", "--", "--b.png"}, "/home/later");
    EXPECT_EQ(requests_->take_all(), (std::vector<app::OpenBatch>{{"/home/later/a.png", "/home/later/--b.png"}}));
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"emit oxa-open-files null", "forward main"}));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(SecondLaunch, WithoutFilesThePageIsStillToldAndTheWindowComesForward) {
    hand_over({"/usr/bin/oxapaint"}, "/home/later");
    EXPECT_TRUE(requests_->take_all().empty());
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"emit oxa-open-files null", "forward main"}));
}

TEST_F(SecondLaunch, AgentOptionsSwitchTheEndpointOn) {
    hand_over({"oxapaint", "--mcp-http=9000", "x.png"}, "/w");
    // The order matters as much as the content: the page is told, then the endpoint is switched
    // on, and the window comes forward last.
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"emit oxa-open-files null", "http on", "forward main"}));
    EXPECT_EQ(requests_->take_all(), (std::vector<app::OpenBatch>{{"/w/x.png"}}));
}

TEST_F(SecondLaunch, AListTheGrammarRefusesIsReportedAndTheEditorStaysUp) {
    hand_over({"oxapaint", "a.png", "--bogus"}, "/w");
    // a.png stands before the bad option, yet the list is refused as a whole: no file is queued
    // and the page gets no event.
    EXPECT_TRUE(requests_->take_all().empty());
    EXPECT_EQ(reports_, (std::vector<std::string>{"A later launch was ignored: Unknown option: --bogus. Use --help."}));
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"forward main"}));
}

TEST_F(SecondLaunch, NulBytesAreRefusedBeforeAnythingIsQueued) {
    // The explicit lengths keep the NUL inside the strings: "a", NUL and "b.png" make 7 bytes.
    // Built from the bare literal, the string would end after "a".
    hand_over({"oxapaint", std::string("a\0b.png", 7)}, "/w");
    hand_over({"oxapaint", "a.png"}, std::string("/w\0/x", 5));
    EXPECT_TRUE(requests_->take_all().empty());
    EXPECT_EQ(reports_.size(), 2u);
    // Stricter than a grammar error: the window is not even brought forward.
    EXPECT_TRUE(app_.calls.empty());
}

TEST(ImageFiles, PathsCompareComponentByComponent) {
    app::ImageFiles files;
    EXPECT_FALSE(files.contains("/home/u/a.png"));
    files.insert("/home/u/a.png");
    EXPECT_TRUE(files.contains("/home/u/a.png"));
    // A doubled slash adds no component, so both spellings name the same file. The checks below
    // show that case counts and that neither a longer path nor a parent folder matches.
    EXPECT_TRUE(files.contains("/home//u/a.png"));
    EXPECT_FALSE(files.contains("/home/u/a.PNG"));
    EXPECT_FALSE(files.contains("/home/u/a.png/x"));
    EXPECT_FALSE(files.contains("/home/u"));
}
