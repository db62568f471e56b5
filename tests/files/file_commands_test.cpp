// The file commands end to end over a temporary tree, with fake dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/base64.hpp"
#include "files/file_commands.hpp"
#include "files/file_transfer_scheme.hpp"
#include "files/image_checks.hpp"
#include "files/image_format.hpp"
#include "files/image_io.hpp"
#include "recording_reply.hpp"

namespace fs = std::filesystem;
using testing_support::Answer;
using testing_support::AnswerLog;

namespace {

const std::string PNG("\x89PNG\r\n\x1a\n", 8);

class FakeDialogs : public shell::Dialogs {
public:
    std::optional<std::string> answer;  // what the user picks; nothing = cancel
    std::vector<shell::OpenDialogRequest> opened;
    std::vector<shell::SaveDialogRequest> saved;

    std::optional<std::string> open_file(const shell::OpenDialogRequest& request) override {
        opened.push_back(request);
        return answer;
    }
    std::optional<std::string> save_file(const shell::SaveDialogRequest& request) override {
        saved.push_back(request);
        return answer;
    }
    bool message(const shell::MessageDialogRequest&) override { return false; }
};

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("oxapaint-filecmd-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // Bodies run inline: the table's asynchronous step is tested elsewhere.
        table = std::make_unique<commands::CommandTable>([](std::function<void()> task) { task(); });
        for (auto& entry : files::file_commands({image_files, transfers, [this] { return &dialogs; }})) {
            table->add(std::move(entry));
        }
    }
    void TearDown() override { fs::remove_all(root); }

    Answer call(const std::string& name, nlohmann::json args) {
        AnswerLog log;
        shell::CommandCall call{name, std::move(args), "main"};
        shell::Reply reply = log.reply(name);
        EXPECT_TRUE(table->dispatch(call, reply)) << name;
        return log.answer().value_or(Answer{Answer::Kind::Rejected, "no answer", {}});
    }
    // The rejection text, or "ok: " and the JSON answer.
    std::string outcome(const std::string& name, nlohmann::json args) {
        const Answer answer = call(name, std::move(args));
        return answer.kind == Answer::Kind::Rejected ? answer.text : "ok: " + answer.text;
    }
    std::string write(const std::string& path, const std::string& bytes) {
        const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        return outcome("write_image_file", {{"path", path}, {"data", common::encode_base64(raw)}});
    }
    std::string choose(const std::string& chosen, const std::string& format) {
        dialogs.answer = chosen;
        return outcome("choose_image_file", {{"suggestedName", "x"}, {"format", format}});
    }
    static void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> listing(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    FakeDialogs dialogs;
    std::shared_ptr<app::ImageFiles> image_files = std::make_shared<app::ImageFiles>();
    std::shared_ptr<files::TransferStash> transfers = std::make_shared<files::TransferStash>();
    std::unique_ptr<commands::CommandTable> table;
};

TEST_F(FileCommands, ReadAnswersTheRecordOfTheRealFile) {
    fs::create_directories(root / "y");
    put(root / "y/b.png", PNG + "body");
    fs::create_symlink(root / "y/b.png", root / "a.png");
    fs::create_symlink(root / "y/b.png", root / "noext");
    put(root / "y/b.dat", PNG);
    fs::create_symlink(root / "y/b.dat", root / "c.png");
    const std::string real = (root / "y/b.png").string();
    const std::string record = R"({"path":")" + real + R"(","name":"b.png","format":"png","data":")";
    for (const fs::path& path : {root / "a.png", root / "noext", root / "y/./b.png"}) {
        const Answer answer = call("read_image_file", {{"path", path.string()}});
        ASSERT_EQ(answer.kind, Answer::Kind::Json) << answer.text;
        EXPECT_TRUE(answer.text.starts_with(record)) << answer.text;  // keys in their order
        const auto json = testing_support::json_of(answer);
        std::vector<std::uint8_t> data;
        ASSERT_FALSE(common::decode_base64(json["data"].get<std::string>(), data));
        EXPECT_EQ(std::string(data.begin(), data.end()), PNG + "body");
    }
    EXPECT_TRUE(image_files->contains(real));
    EXPECT_FALSE(image_files->contains((root / "a.png").string()));
    EXPECT_EQ(outcome("read_image_file", {{"path", (root / "c.png").string()}}), files::NOT_AN_IMAGE_NAME_TEXT);
}

TEST_F(FileCommands, ReadRefusals) {
    ASSERT_EQ(::mkfifo((root / "x.png").c_str(), 0600), 0);
    fs::create_directories(root / "dir.png");
    const std::pair<std::string, std::string> cases[] = {
        {"", "Choose an absolute image path."},
        {"images/a.png", "Choose an absolute image path."},
        {(root / "missing.png").string(), "No such file or directory (os error 2)"},
        {(root / "x.png").string(), "Choose a regular file, not a device or a pipe."},  // a FIFO: no hang
        {(root / "dir.png").string(), "Is a directory (os error 21)"},
        // Before any system call: the system would read /tmp/x.png otherwise.
        {(root / "x.png").string() + std::string("\0.txt", 5), "Choose a path without NUL characters."},
    };
    for (const auto& [path, message] : cases) EXPECT_EQ(outcome("read_image_file", {{"path", path}}), message) << path;
    EXPECT_FALSE(image_files->contains((root / "x.png").string()));
}

TEST_F(FileCommands, TheSizeLimitWithSparseFiles) {
    const fs::path at_limit = root / "at.png", over = root / "over.png";
    put(at_limit, PNG);
    put(over, PNG);
    fs::resize_file(at_limit, files::MAX_IMAGE_FILE_BYTES);
    fs::resize_file(over, files::MAX_IMAGE_FILE_BYTES + 1);
    const Answer answer = call("read_image_file_bytes", {{"path", at_limit.string()}});
    ASSERT_EQ(answer.kind, Answer::Kind::Json) << answer.text;
    const auto record = testing_support::json_of(answer);
    EXPECT_EQ(record["size"], files::MAX_IMAGE_FILE_BYTES);
    auto bytes = transfers->take(record["transfer"].get<std::string>());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), files::MAX_IMAGE_FILE_BYTES);
    EXPECT_EQ(outcome("read_image_file", {{"path", over.string()}}), "The image is too large.");
    EXPECT_FALSE(image_files->contains(over.string()));
}

TEST_F(FileCommands, WritesGoOnlyToListedPaths) {
    put(root / "listed.png", "old");
    put(root / "neighbour.png", "old");
    ASSERT_EQ(::chmod((root / "listed.png").c_str(), 0644), 0);
    image_files->insert((root / "listed.png").string());

    EXPECT_EQ(write((root / "neighbour.png").string(), PNG), files::NOT_LISTED_TEXT);
    EXPECT_EQ(write((root / "listed.png").string(), "\xff\xd8\xff"), files::WRONG_SIGNATURE_TEXT);
    EXPECT_EQ(write((root / "listed.png").string(), PNG + "new"), "ok: null");
    EXPECT_EQ(contents(root / "listed.png"), PNG + "new");
    EXPECT_EQ(contents(root / "neighbour.png"), "old");
    EXPECT_EQ(fs::status(root / "listed.png").permissions(), fs::perms(0644));  // a shared image stays shared
    EXPECT_EQ(listing(root), (std::vector<std::string>{"listed.png", "neighbour.png"}));  // no temporary left

    // Listed in another spelling: the same entry.
    EXPECT_EQ(write(root.string() + "//./listed.png", PNG), "ok: null");
}

TEST_F(FileCommands, ChooseThenWrite) {
    fs::create_directories(root / "real");
    fs::create_directory_symlink("real", root / "via");
    put(root / "real/old.png", "old");
    fs::create_symlink("old.png", root / "real/link.png");
    fs::create_directories(root / "real/folder.png");

    const std::string real = (root / "real").string();
    EXPECT_EQ(choose((root / "via/new.jpeg").string(), "jpg"),
              "ok: " R"({"path":")" + real + R"(/new.jpeg","name":"new.jpeg","format":"jpg"})");
    EXPECT_FALSE(fs::exists(root / "real/new.jpeg"));  // choosing creates nothing
    EXPECT_EQ(write((root / "via/new.jpeg").string(), "\xff\xd8\xff\xe0"), "ok: null");
    EXPECT_EQ(contents(root / "real/new.jpeg"), "\xff\xd8\xff\xe0");

    // A chosen link is written through to its target and stays a link.
    ASSERT_TRUE(choose((root / "real/link.png").string(), "png").starts_with("ok: "));
    EXPECT_EQ(write((root / "real/link.png").string(), PNG), "ok: null");
    EXPECT_TRUE(fs::is_symlink(root / "real/link.png"));
    EXPECT_EQ(contents(root / "real/old.png"), PNG);

    ASSERT_TRUE(choose((root / "real/folder.png").string(), "png").starts_with("ok: "));
    EXPECT_EQ(write((root / "real/folder.png").string(), PNG),
              "failed to persist temporary file: Is a directory (os error 21)");

    EXPECT_EQ(choose((root / "real/photo.webp").string(), "png"), "Choose a .png filename.");
    EXPECT_EQ(choose((root / "real/photo").string(), "jpg"), "Choose a .jpg filename.");
    EXPECT_EQ(choose("/", "png"), "Choose a folder.");
    EXPECT_EQ(choose((root / "real/..").string(), "png"), "Choose a filename.");
    EXPECT_FALSE(image_files->contains((root / "real/photo.webp").string()));
}

TEST_F(FileCommands, DialogsWithTheFake) {
    // Cancel answers null and lists nothing.
    dialogs.answer.reset();
    EXPECT_EQ(outcome("pick_image_file", {{"projects", true}}), "ok: null");
    EXPECT_EQ(outcome("choose_image_file", {{"suggestedName", "/tmp/dir/Untitled.oxap"}, {"format", "oxap"}}), "ok: null");
    ASSERT_EQ(dialogs.opened.size(), 1u);
    ASSERT_EQ(dialogs.saved.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].title, "Open image");
    EXPECT_EQ(dialogs.opened[0].window_label, "main");
    ASSERT_EQ(dialogs.opened[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.opened[0].filters[0].name, "Projects and images");
    EXPECT_EQ(dialogs.saved[0].title, "Save As");
    EXPECT_EQ(dialogs.saved[0].suggested_name, "Untitled.oxap");

    // Refused formats show no dialog at all.
    for (const char* format : {"exr", "gif", "PNG", ""}) {
        EXPECT_EQ(outcome("choose_image_file", {{"suggestedName", "a.exr"}, {"format", format}}),
                  files::NOT_WRITABLE_FORMAT_TEXT);
    }
    EXPECT_EQ(dialogs.saved.size(), 1u);

    const struct {
        const char* format;
        const char* suggested;
        const char* title;
        const char* filter;
        std::vector<std::string> extensions;
        const char* default_name;
    } saves[] = {
        {"png", "/a/b/pic.png", "Export PNG", "PNG image", {"png"}, "pic.png"},
        {"jpg", "", "Export JPEG", "JPEG image", {"jpg", "jpeg"}, ""},
        {"webp", "/a/..", "Export WebP", "WebP image", {"webp"}, ""},
        {"oxap", "x/", "Save As", "Oxa Paint project", {"oxap"}, "x"},
    };
    for (const auto& s : saves) {
        outcome("choose_image_file", {{"suggestedName", s.suggested}, {"format", s.format}});
        const auto& request = dialogs.saved.back();
        EXPECT_EQ(request.title, s.title);
        ASSERT_EQ(request.filters.size(), 1u);
        EXPECT_EQ(request.filters[0].name, s.filter);
        EXPECT_EQ(request.filters[0].extensions, s.extensions);
        EXPECT_EQ(request.suggested_name, s.default_name) << s.suggested;
    }
    outcome("pick_image_file", {{"projects", false}});
    EXPECT_EQ(dialogs.opened.back().filters[0].name, "Images");
    EXPECT_EQ(dialogs.opened.back().filters[0].extensions, (std::vector<std::string>{"png", "jpg", "jpeg", "webp", "exr"}));

    put(root / "p.png", PNG);
    dialogs.answer = (root / "p.png").string();
    EXPECT_TRUE(outcome("pick_image_file", {{"projects", false}}).starts_with(R"(ok: {"path":")"));
    EXPECT_TRUE(image_files->contains((root / "p.png").string()));
}

TEST_F(FileCommands, AFolderNameThatIsNotUtf8GetsItsOwnMessage) {
    const fs::path odd = root / "caf\xe9";
    fs::create_directories(odd);
    put(odd / "a.png", PNG);
    const Answer answer = call("read_image_file", {{"path", (odd / "a.png").string()}});
    ASSERT_EQ(answer.kind, Answer::Kind::Json);
    const std::string lossy = testing_support::json_of(answer)["path"];
    EXPECT_EQ(write(lossy, PNG), files::NOT_UTF8_PATH_TEXT);
    EXPECT_EQ(write((odd / "a.png").string(), PNG), "ok: null");  // the real bytes still work
}

TEST_F(FileCommands, TwoWritersOnOneTargetLeaveOneWholeContent) {
    image_files->insert((root / "t.png").string());
    const std::string a = PNG + std::string(4 << 20, 'a'), b = PNG + std::string(4 << 20, 'b');
    std::string first, second;
    std::thread one([&] { first = write((root / "t.png").string(), a); });
    std::thread two([&] { second = write((root / "t.png").string(), b); });
    one.join();
    two.join();
    EXPECT_EQ(first, "ok: null");
    EXPECT_EQ(second, "ok: null");
    const std::string written = contents(root / "t.png");
    EXPECT_TRUE(written == a || written == b);
    EXPECT_EQ(listing(root), std::vector<std::string>{"t.png"});
}

TEST_F(FileCommands, RawBytesTravelUnderATokenOnce) {
    image_files->insert((root / "r.png").string());
    shell::SchemeRequest put_request{"POST", "oxa-file://localhost/put", "/put", "oxapaint://localhost",
                                     std::vector<std::uint8_t>(PNG.begin(), PNG.end())};
    auto response = files::handle_transfer_request(put_request, *transfers, "oxapaint://localhost");
    ASSERT_EQ(response.status, 200);
    const std::string token(response.body.begin(), response.body.end());
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(outcome("write_image_file_bytes", {{"path", (root / "r.png").string()}, {"transfer", token}}), "ok: null");
    EXPECT_EQ(contents(root / "r.png"), PNG);
    EXPECT_EQ(outcome("write_image_file_bytes", {{"path", (root / "r.png").string()}, {"transfer", token}}),
              files::LOST_TRANSFER_TEXT);

    const Answer read = call("read_image_file_bytes", {{"path", (root / "r.png").string()}});
    ASSERT_EQ(read.kind, Answer::Kind::Json);
    const std::string read_token = testing_support::json_of(read)["transfer"];
    shell::SchemeRequest foreign{"POST", "", "/take/" + read_token, "https://evil.example", {}};
    EXPECT_EQ(files::handle_transfer_request(foreign, *transfers, "oxapaint://localhost").status, 403);
    shell::SchemeRequest take{"POST", "", "/take/" + read_token, "oxapaint://localhost", {}};
    response = files::handle_transfer_request(take, *transfers, "oxapaint://localhost");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), PNG);
    EXPECT_EQ(files::handle_transfer_request(take, *transfers, "oxapaint://localhost").status, 404);
}

// CI runs as root, for whom no folder is read-only: drop to nobody in a child.
TEST_F(FileCommands, AFolderThatIsNotWritable) {
    fs::create_directories(root / "locked");
    put(root / "locked/a.png", "old");
    ASSERT_EQ(::chmod((root / "locked").c_str(), 0555), 0);
    ::chmod(root.c_str(), 0755);
    image_files->insert((root / "locked/a.png").string());
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(3);
        }
        const std::string text = write((root / "locked/a.png").string(), PNG);
        (void)!::write(pipe_fds[1], text.data(), text.size());
        _exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((root / "locked").c_str(), 0755);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string prefix = "Permission denied (os error 13) at path \"" + (root / "locked").string() + "/.tmp";
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    EXPECT_EQ(contents(root / "locked/a.png"), "old");
}

}  // namespace
