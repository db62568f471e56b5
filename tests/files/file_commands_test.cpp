// The file commands end to end over a temporary tree, with fake dialogs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include <webp/decode.h>
#include <zlib.h>

#include "codecs/jpeg_encoder.hpp"
#include "common/base64.hpp"
#include "decoders.hpp"
#include "files/file_commands.hpp"
#include "files/flat_export.hpp"
#include "files/project_write.hpp"
#include "files/file_transfer_scheme.hpp"
#include "files/image_checks.hpp"
#include "files/image_format.hpp"
#include "files/image_io.hpp"
#include "recording_reply.hpp"

namespace fs = std::filesystem;
using testing_support::Answer;
using testing_support::AnswerLog;

namespace {

// The eight signature bytes of a PNG file. The commands tested with it look at the start of the
// content, so the signature plus any text serves as a PNG although no decoder would accept it.
const std::string PNG("\x89PNG\r\n\x1a\n", 8);

// Gives the same prepared answer to open and save requests and records each request, so a test can
// check what a dialog would have shown, or that none was asked for.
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

// Runs the real file commands against a temporary folder of its own. The list of permitted paths
// and the transfer stash are shared with the commands, so a test can prepare them before a call
// and inspect them afterwards.
class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running side by side apart. The folder is
        // removed first in case an earlier process with the same id left one behind.
        root = fs::temp_directory_path() /
               ("oxapaint-filecmd-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        // Bodies run inline: the table's asynchronous step is tested elsewhere.
        table = std::make_unique<commands::CommandTable>([](std::function<void()> task) { task(); });
        // The dialogs are passed as a callable that returns a pointer to the fixture's fake, so an
        // answer set later in a test is seen by the next command.
        for (auto& entry : files::file_commands({image_files, transfers, [this] { return &dialogs; }})) {
            table->add(std::move(entry));
        }
    }
    void TearDown() override { fs::remove_all(root); }

    // Tasks run inline, so a command has answered by the time dispatch returns. A command that did
    // not answer is turned into a rejection with its own text and fails the comparison rather than
    // the access.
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
    // Sends the bytes as base64 inside the arguments, the path that write_image_file takes; the
    // token route is tested through write_image_file_bytes.
    std::string write(const std::string& path, const std::string& bytes) {
        const std::vector<std::uint8_t> raw(bytes.begin(), bytes.end());
        return outcome("write_image_file", {{"path", path}, {"data", common::encode_base64(raw)}});
    }
    // The chosen path stays set in the fake for later dialogs until a test changes or resets it.
    std::string choose(const std::string& chosen, const std::string& format) {
        dialogs.answer = chosen;
        return outcome("choose_image_file", {{"suggestedName", "x"}, {"format", format}});
    }
    // The stream is a temporary and closes at the end of the statement, so the content is on disk
    // when this returns.
    static void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static std::vector<std::uint8_t> read_bytes(const fs::path& path) {
        const std::string text = contents(path);
        return {text.begin(), text.end()};
    }
    // Sorted, because a directory is read in no fixed order. Names starting with a dot are
    // included, which is how a leftover temporary file would show up.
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

// Path, name and format in the answer come from the file a link leads to. A link without an
// extension therefore works when its target is a .png, while a link named c.png is refused because
// its target is b.dat, even though the content is a PNG.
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
        // The decoder's result is false on success.
        ASSERT_FALSE(common::decode_base64(json["data"].get<std::string>(), data));
        EXPECT_EQ(std::string(data.begin(), data.end()), PNG + "body");
    }
    // Reading permits later writes to the real path only; the link's own path is not added.
    EXPECT_TRUE(image_files->contains(real));
    EXPECT_FALSE(image_files->contains((root / "a.png").string()));
    EXPECT_EQ(outcome("read_image_file", {{"path", (root / "c.png").string()}}), files::NOT_AN_IMAGE_NAME_TEXT);
}

TEST_F(FileCommands, ReadRefusals) {
    // Nobody opens the other end of this pipe, so an ordinary blocking open for reading would wait
    // forever.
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
    // A refused read must not earn the right to write.
    EXPECT_FALSE(image_files->contains((root / "x.png").string()));
}

// Growing a file with resize_file fills it with zeros that usually take no disk space, so files at
// the limit are cheap to make. Exactly the limit is accepted and one byte more is refused.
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
    // Taking the transfer here also empties the stash of this large entry.
    auto bytes = transfers->take(record["transfer"].get<std::string>());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), files::MAX_IMAGE_FILE_BYTES);
    EXPECT_EQ(outcome("read_image_file", {{"path", over.string()}}), "The image is too large.");
    EXPECT_FALSE(image_files->contains(over.string()));
}

// A path must be in the list, and the content must match the format its name states: JPEG bytes
// are refused for a .png. Only then is the file replaced, keeping its permissions and leaving the
// folder without extra files.
TEST_F(FileCommands, WritesGoOnlyToListedPaths) {
    put(root / "listed.png", "old");
    put(root / "neighbour.png", "old");
    ASSERT_EQ(::chmod((root / "listed.png").c_str(), 0644), 0);
    // Entered directly, which stands in for an earlier read or choice by the user.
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

// Choosing resolves the folder but leaves the last name alone: via/new.jpeg is listed as
// real/new.jpeg, while link.png stays link.png and does not become old.png. The later write
// resolves its path the same way, so either spelling finds the entry.
TEST_F(FileCommands, ChooseThenWrite) {
    fs::create_directories(root / "real");
    fs::create_directory_symlink("real", root / "via");
    put(root / "real/old.png", "old");
    fs::create_symlink("old.png", root / "real/link.png");
    fs::create_directories(root / "real/folder.png");

    const std::string real = (root / "real").string();
    // The format jpg accepts the extension .jpeg too, and the name is kept as typed.
    EXPECT_EQ(choose((root / "via/new.jpeg").string(), "jpg"),
              "ok: " R"({"path":")" + real + R"(/new.jpeg","name":"new.jpeg","format":"jpg"})");
    EXPECT_FALSE(fs::exists(root / "real/new.jpeg"));  // choosing creates nothing
    EXPECT_EQ(write((root / "via/new.jpeg").string(), "\xff\xd8\xff\xe0"), "ok: null");
    EXPECT_EQ(contents(root / "real/new.jpeg"), "\xff\xd8\xff\xe0");

    // A chosen link is replaced by a regular file; its old target stays.
    ASSERT_TRUE(choose((root / "real/link.png").string(), "png").starts_with("ok: "));
    EXPECT_EQ(write((root / "real/link.png").string(), PNG), "ok: null");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "real/link.png")));
    EXPECT_EQ(contents(root / "real/link.png"), PNG);
    EXPECT_EQ(contents(root / "real/old.png"), "old");

    // An existing folder passes the choice and fails only when the finished temporary file is to
    // take its place.
    ASSERT_TRUE(choose((root / "real/folder.png").string(), "png").starts_with("ok: "));
    EXPECT_EQ(write((root / "real/folder.png").string(), PNG),
              "failed to persist temporary file: Is a directory (os error 21)");

    // The extension must fit the chosen format; it is neither added nor exchanged, so a name
    // without one is refused as well.
    EXPECT_EQ(choose((root / "real/photo.webp").string(), "png"), "Choose a .png filename.");
    EXPECT_EQ(choose((root / "real/photo").string(), "jpg"), "Choose a .jpg filename.");
    // The root has no folder above it to resolve, and a path ending in two dots has a folder but
    // no filename.
    EXPECT_EQ(choose("/", "png"), "Choose a folder.");
    EXPECT_EQ(choose((root / "real/..").string(), "png"), "Choose a filename.");
    EXPECT_FALSE(image_files->contains((root / "real/photo.webp").string()));
}

TEST_F(FileCommands, DialogsWithTheFake) {
    // Cancel answers null and lists nothing.
    dialogs.answer.reset();
    EXPECT_EQ(outcome("pick_image_file", {{"projects", true}}), "ok: null");
    // Only the last part of the suggestion reaches the dialog, so a suggested name cannot steer it
    // to a folder.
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
        // EXR can be opened but not saved, and the format names are case-sensitive, so PNG in
        // capitals is refused.
        EXPECT_EQ(outcome("choose_image_file", {{"suggestedName", "a.exr"}, {"format", format}}),
                  files::NOT_WRITABLE_FORMAT_TEXT);
    }
    // Still the one request from the cancelled dialog above.
    EXPECT_EQ(dialogs.saved.size(), 1u);

    // The default name is the last part of the suggestion: "x/" gives "x", while "/a/.." has no
    // usable last part and gives an empty name.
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
        // The fake still answers with a cancel, so the result is of no interest; the recorded
        // request is what counts.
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
    // From here on the dialog returns a real file, and picking it has the same effect as reading
    // it: the record comes back and the path becomes writable.
    dialogs.answer = (root / "p.png").string();
    EXPECT_TRUE(outcome("pick_image_file", {{"projects", false}}).starts_with(R"(ok: {"path":")"));
    EXPECT_TRUE(image_files->contains((root / "p.png").string()));
}

// The byte E9 alone is not valid UTF-8, so the path in the JSON answer can only be an
// approximation. Sent back, that text names no listed file and gets a message saying why.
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

// A file the page has read, swapped afterwards for a link to a file outside:
// neither writing command reaches the outside file.
TEST_F(FileCommands, AReadFileSwappedForALinkIsReplacedNotWrittenThrough) {
    fs::create_directories(root / "pictures");
    fs::create_directories(root / "outside");
    put(root / "outside/secret.png", "secret");
    const std::vector<std::uint8_t> raw(PNG.begin(), PNG.end());
    // Both writing commands must behave alike, so the same steps run for each. The second needs a
    // fresh token on every call, because a write uses it up.
    const std::function<std::string(const std::string&)> writers[] = {
        [&](const std::string& path) { return write(path, PNG); },
        [&](const std::string& path) {
            return outcome("write_image_file_bytes", {{"path", path}, {"transfer", transfers->put(raw)}});
        },
    };
    for (const auto& write_with : writers) {
        const fs::path allowed = root / "pictures/allowed.png";
        put(allowed, PNG + "original");
        ASSERT_EQ(call("read_image_file", {{"path", allowed.string()}}).kind, Answer::Kind::Json);
        // The path is already listed when the swap happens, so the list alone would let the write
        // pass. The outside file survives only if the link itself is replaced instead of followed.
        fs::remove(allowed);
        fs::create_symlink(root / "outside/secret.png", allowed);

        EXPECT_EQ(write_with(allowed.string()), "ok: null");
        EXPECT_EQ(contents(root / "outside/secret.png"), "secret");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(allowed)));
        EXPECT_EQ(contents(allowed), PNG);
        EXPECT_EQ(listing(root / "pictures"), std::vector<std::string>{"allowed.png"});
        // Cleared before the next round, so that put() creates a new file and cannot write through
        // a link left behind by a failed write.
        fs::remove(allowed);
    }
}

// Each body is 4 MiB, long enough for the two writes to overlap. Either may win, but the file must
// equal one of them completely, and neither may leave a temporary file.
TEST_F(FileCommands, TwoWritersOnOneTargetLeaveOneWholeContent) {
    image_files->insert((root / "t.png").string());
    const std::string a = PNG + std::string(4 << 20, 'a'), b = PNG + std::string(4 << 20, 'b');
    std::string first, second;
    // The threads write their results into separate strings, which are read only after both joins.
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

// Follows bytes in both directions: the page puts them and a command writes them, then a command
// reads them and the page takes them. Either way the token works once.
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
    // The token is genuine and only the origin is wrong. The refusal must not use the token up, as
    // the take from the right origin below still succeeds.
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
    // Without write permission on the folder no temporary file can be created beside the target,
    // so the write fails although a.png itself could be opened for writing.
    ASSERT_EQ(::chmod((root / "locked").c_str(), 0555), 0);
    ::chmod(root.c_str(), 0755);
    image_files->insert((root / "locked/a.png").string());
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The child inherits the fixture, with its list and command table, and runs the command on its
    // own copy. Only the outcome text comes back, through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::geteuid() == 0) {
            // The order matters: groups first, then the group id, then the user id, because a
            // process that has given up root may no longer change its groups. A failure ends the
            // child with status 3, which the parent's assertion catches.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(3);
        }
        const std::string text = write((root / "locked/a.png").string(), PNG);
        (void)!::write(pipe_fds[1], text.data(), text.size());
        // Leaves at once. An ordinary return would run TearDown in the child and delete the tree
        // the parent is still checking, then go on with the remaining tests.
        _exit(0);
    }
    ::close(pipe_fds[1]);
    std::string text;
    char buffer[512];
    // Reads until the child's end is closed, which is only noticed because the parent has closed
    // its own copy of the write end. Reading before waitpid also means a child with a long text
    // could not block on a full pipe.
    for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((root / "locked").c_str(), 0755);
    // Checked only after the folder is writable again, so TearDown can clean up even if this stops
    // the test.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The comparison stops at the start of the temporary name, since the rest of it is not fixed.
    const std::string prefix = "Permission denied (os error 13) at path \"" + (root / "locked").string() + "/.tmp";
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    EXPECT_EQ(contents(root / "locked/a.png"), "old");
}

}  // namespace

namespace {

// Sends one request with the page's own origin, so the status tells about the route and the bytes
// and not about permission.
shell::SchemeResponse transfer(files::TransferStash& stash, const std::string& route, std::vector<std::uint8_t> body = {}) {
    shell::SchemeRequest request{"POST", "oxa-file://localhost" + route, route, "oxapaint://localhost", std::move(body)};
    return files::handle_transfer_request(request, stash, "oxapaint://localhost");
}

std::string text_of(const shell::SchemeResponse& response) { return {response.body.begin(), response.body.end()}; }

}  // namespace

// The second half is sent before the first, so the parts need not arrive in order. Between them
// come refused requests, and the final comparison shows that none of those changed the stored
// bytes or ended the transfer.
TEST_F(FileCommands, BytesArriveInPartsAndAreTakenWhenComplete) {
    const std::string token = text_of(transfer(*transfers, "/reserve/10"));
    ASSERT_EQ(token.size(), 32u);
    const std::vector<std::uint8_t> first = {0, 1, 2, 3, 4};
    const std::vector<std::uint8_t> second = {5, 6, 7, 8, 9};
    EXPECT_EQ(transfer(*transfers, "/part/" + token + "/5", second).status, 200);
    // An early take is answered like an unknown token but leaves the transfer in place, as the
    // later parts and the final take still work.
    EXPECT_EQ(transfer(*transfers, "/take/" + token).status, 404) << "taken before every byte arrived";
    struct Refused { std::string route; std::size_t bytes; int status; };
    for (const Refused& r : {Refused{"/part/" + token + "/3", 3, 400},    // overlaps the part at 5
                             Refused{"/part/" + token + "/8", 3, 400},    // runs past the end
                             Refused{"/part/" + token + "/11", 0, 400},   // starts past the end
                             Refused{"/part/" + token + "/x", 1, 404},
                             Refused{"/part/" + token, 1, 404},
                             Refused{"/part/" + std::string(32, 'a') + "/0", 1, 404},
                             Refused{"/reserve/314572801", 0, 413},
                             Refused{"/reserve/-1", 0, 404},
                             Refused{"/reserve/010", 0, 404}}) {
        // Parts that do not fit the reserved range give 400; unknown tokens and malformed numbers,
        // including a sign or a leading zero, give 404; a reservation one byte over 300 MiB gives
        // 413. The bodies hold only ones, which would stand out in the final bytes.
        EXPECT_EQ(transfer(*transfers, r.route, std::vector<std::uint8_t>(r.bytes, 1)).status, r.status) << r.route;
    }
    EXPECT_EQ(transfer(*transfers, "/part/" + token + "/0", first).status, 200);
    const auto taken = transfer(*transfers, "/take/" + token);
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body, (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(transfer(*transfers, "/take/" + token).status, 404);

    const std::string dropped = text_of(transfer(*transfers, "/reserve/4"));
    EXPECT_EQ(transfer(*transfers, "/drop/" + dropped).status, 200);
    EXPECT_EQ(transfer(*transfers, "/part/" + dropped + "/0", std::vector<std::uint8_t>(4, 1)).status, 404);
    // The finished transfer and the dropped reservation have both given their bytes back.
    EXPECT_EQ(transfers->held_bytes(), 0u);
}

TEST_F(FileCommands, PartsSentFromManyThreadsAtOnceRebuildTheBytes) {
    constexpr std::size_t PARTS = 16;
    // The extra 3 bytes matter. The pattern below repeats every 256 bytes, so parts of exactly 256
    // KiB would all be identical and two exchanged parts would go unnoticed.
    constexpr std::size_t PART = 256 * 1024 + 3;
    const std::string token = text_of(transfer(*transfers, "/reserve/" + std::to_string(PARTS * PART)));
    std::vector<std::thread> senders;
    for (std::size_t p = 0; p < PARTS; ++p) {
        // The part number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before those variables
        // end.
        senders.emplace_back([&, p] {
            std::vector<std::uint8_t> part(PART);
            // Derived from the position in the whole, not in the part, so the check at the end
            // needs only the index: byte i must be i × 31, cut to eight bits.
            for (std::size_t i = 0; i < PART; ++i) part[i] = static_cast<std::uint8_t>((p * PART + i) * 31);
            EXPECT_EQ(transfer(*transfers, "/part/" + token + "/" + std::to_string(p * PART), std::move(part)).status, 200);
        });
    }
    for (auto& sender : senders) sender.join();
    const auto bytes = transfers->take(token);
    ASSERT_TRUE(bytes.has_value());
    // Stops at the first wrong byte, so a fault does not print millions of lines.
    for (std::size_t i = 0; i < bytes->size(); ++i) ASSERT_EQ((*bytes)[i], static_cast<std::uint8_t>(i * 31)) << i;
}

namespace {

// A 2 × 2 read-back, bottom row first: premultiplied (100, 50, 0, 200) and
// transparent below, opaque red and (3, 7, 1, 10) above.
const std::vector<std::uint8_t> READ_BACK = {100, 50, 0, 200, 0, 0, 0, 0, 255, 0, 0, 255, 3, 7, 1, 10};
// The same straight and top row first, with the flat-output rounding.
const std::vector<std::uint8_t> STRAIGHT = {255, 0, 0, 255, 76, 178, 26, 10, 128, 64, 0, 200, 0, 0, 0, 0};

}  // namespace

// The same premultiplied read-back goes through each flat format. PNG and WebP must give back
// exact straight pixels with the rows turned over, while JPEG has no alpha and is checked loosely.
TEST_F(FileCommands, ExportWritesTheReadBackInThePathsFormat) {
    for (const char* name : {"out.png", "out.webp", "out.jpg"}) image_files->insert((root / name).string());
    const auto export_to = [&](const std::string& name, std::uint64_t width = 2, int quality = 92) {
        // Every export takes its transfer, so each call stores the pixels anew.
        const std::string token = transfers->put(READ_BACK);
        return outcome("export_image_file_bytes", {{"path", (root / name).string()}, {"transfer", token},
                                                   {"width", width}, {"height", 2}, {"quality", quality}});
    };
    ASSERT_EQ(export_to("out.png"), "ok: null");
    const auto png = codecs_test::decode_png(read_bytes(root / "out.png"));
    ASSERT_EQ(png.error, "");
    // Ties go to the even neighbour: the pixel (3, 7, 1, 10) gives 76.5, 178.5 and 25.5, which
    // become 76, 178 and 26.
    EXPECT_EQ(png.pixels, STRAIGHT);

    ASSERT_EQ(export_to("out.webp"), "ok: null");
    const auto webp_file = read_bytes(root / "out.webp");
    int width = 0;
    int height = 0;
    std::uint8_t* webp = WebPDecodeRGBA(webp_file.data(), webp_file.size(), &width, &height);
    ASSERT_NE(webp, nullptr);
    // Two by two pixels of four channels are 16 bytes.
    EXPECT_EQ(std::vector<std::uint8_t>(webp, webp + 16), STRAIGHT);
    WebPFree(webp);

    ASSERT_EQ(export_to("out.jpg"), "ok: null");
    const auto jpeg = codecs_test::decode_jpeg(read_bytes(root / "out.jpg"));
    ASSERT_EQ(jpeg.error, "");
    EXPECT_EQ(jpeg.width, 2u);
    // Three bytes per pixel, so index 9 is the red of the fourth pixel, the transparent one at the
    // lower right. The bound leaves room for JPEG losses and for the dark neighbour.
    EXPECT_GE(jpeg.pixels[9], 240) << "transparent is white under JPEG";
    EXPECT_EQ(listing(root), (std::vector<std::string>{"out.jpg", "out.png", "out.webp"}));
}

// Each case breaks one condition and keeps the others valid, so the expected text shows which
// check answered. A width of 3 would need 24 bytes where 16 were sent, and a width of 2^33 must
// not be cut to 32 bits on the way.
TEST_F(FileCommands, ExportRefusals) {
    for (const char* name : {"out.png", "out.jpg", "project.oxap", "picture.exr"}) image_files->insert((root / name).string());
    put(root / "out.png", "old");
    struct Case { std::string path; std::uint64_t width; int quality; bool lose_transfer; std::string expected; };
    const Case cases[] = {
        {(root / "other.png").string(), 2, 92, false, files::NOT_LISTED_TEXT},
        {(root / "project.oxap").string(), 2, 92, false, files::NOT_FLAT_FORMAT_TEXT},
        {(root / "picture.exr").string(), 2, 92, false, files::NOT_WRITABLE_FORMAT_TEXT},
        {(root / "out.png").string(), 3, 92, false, files::PIXELS_DO_NOT_MATCH_TEXT},
        {(root / "out.png").string(), std::uint64_t{1} << 33, 92, false, files::PIXELS_DO_NOT_MATCH_TEXT},
        {(root / "out.png").string(), 2, 92, true, files::LOST_TRANSFER_TEXT},
        {(root / "out.jpg").string(), 2, 101, false, "The JPEG quality must be 0 to 100."},
        {"out.png", 2, 92, false, files::NOT_ABSOLUTE_TEXT},
    };
    for (const Case& c : cases) {
        // The lost case uses a token of the right length that the stash did not hand out.
        const std::string token = c.lose_transfer ? std::string(32, '0') : transfers->put(READ_BACK);
        EXPECT_EQ(outcome("export_image_file_bytes", {{"path", c.path}, {"transfer", token}, {"width", c.width},
                                                      {"height", 2}, {"quality", c.quality}}),
                  c.expected)
            << c.path;
    }
    // No refusal touched the existing file or created the missing one.
    EXPECT_EQ(contents(root / "out.png"), "old");
    EXPECT_FALSE(fs::exists(root / "out.jpg"));
}

namespace {

// The planes of a width × height picture (any bytes are samples) cut into
// bands of band_rows rows, each band's three planes one after another.
std::vector<std::vector<std::uint8_t>> plane_bands(const std::vector<std::uint8_t>& whole, std::uint32_t width,
                                                   std::uint32_t height, std::uint32_t band_rows) {
    const std::size_t row = codecs::jpeg_plane_row_bytes(width);
    const std::size_t plane = codecs::jpeg_plane_bytes(width, height);
    std::vector<std::vector<std::uint8_t>> bands;
    for (std::uint32_t first = 0; first < height; first += band_rows) {
        // The planes hold one stored row for every two picture rows, so the band from picture row
        // 16 starts 8 stored rows in. Bands must therefore begin at even rows.
        const std::size_t from = first / 2 * row;
        // The last band takes what is left: 41 rows in bands of 16 end with one of 9.
        const std::size_t size = codecs::jpeg_plane_bytes(width, std::min(band_rows, height - first));
        std::vector<std::uint8_t> band;
        for (std::size_t p = 0; p < 3; ++p) {
            // The planes lie one after another in the whole, each of the same size, so the same
            // range is cut from each by moving on one plane at a time.
            band.insert(band.end(), whole.begin() + p * plane + from, whole.begin() + p * plane + from + size);
        }
        bands.push_back(std::move(band));
    }
    return bands;
}

}  // namespace

// Checks that a picture sent in bands decodes to the same pixels as one encoded from complete
// planes, and that the command waits for bands that are reserved but not yet filled.
TEST_F(FileCommands, JpegPlanesArriveInBandsWhileTheFirstAreEncoded) {
    const std::uint32_t width = 40;
    // Neither side is a multiple of 16, so the picture ends in incomplete blocks at the right and
    // at the bottom.
    const std::uint32_t height = 41;
    const std::size_t plane = codecs::jpeg_plane_bytes(width, height);
    std::vector<std::uint8_t> whole(3 * plane);
    // Scrambled but repeatable samples, so a row or plane put in the wrong place changes the
    // decoded picture.
    for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    const std::span<const std::uint8_t> all(whole);
    // The reference is encoded in one go at the same quality. Decoded pixels are compared and not
    // files, so the two encodings may differ in their bytes.
    const auto expected = codecs_test::decode_jpeg(codecs::encode_jpeg_planes(
        {width, height, all.first(plane), all.subspan(plane, plane), all.subspan(2 * plane)}, 92));
    ASSERT_EQ(expected.error, "");

    const fs::path file = root / "bands.jpg";
    image_files->insert(file.string());
    // Bands of 16 rows: 16, 16 and 9; the last two arrive while the first is encoded.
    auto bands = plane_bands(whole, width, height, 16);
    ASSERT_EQ(bands.size(), 3u);
    nlohmann::json tokens = nlohmann::json::array();
    // The command needs the tokens of every band at the start, so room for each is reserved
    // beforehand and only the first band is filled.
    for (const auto& band : bands) tokens.push_back(transfers->reserve(band.size()));
    transfers->put_part(tokens[0].get<std::string>(), 0, bands[0]);
    // The pauses let the command run ahead of the sender, so it meets transfers that are still
    // incomplete and must not treat them as lost.
    std::thread sender([&] {
        for (std::size_t b = 1; b < bands.size(); ++b) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            transfers->put_part(tokens[b].get<std::string>(), 0, bands[b]);
        }
    });
    const std::string written = outcome("export_jpeg_file_bytes", {{"path", file.string()}, {"bands", tokens}, {"band_rows", 16},
                                                                   {"width", width}, {"height", height}, {"quality", 92}});
    // Joined before the assertion: a failed ASSERT leaves the test at once, and destroying a
    // thread that was not joined ends the whole program.
    sender.join();
    ASSERT_EQ(written, "ok: null");
    const auto decoded = codecs_test::decode_jpeg(read_bytes(file));
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    EXPECT_TRUE(decoded.pixels == expected.pixels) << "the bands decode to other pixels than the whole planes";
}

// Whatever the reason for a refusal, the command must give up every band it was handed, including
// those still being sent. Otherwise their reserved bytes would stay held.
TEST_F(FileCommands, JpegBandRefusalsDropTheBandsStillToCome) {
    const fs::path file = root / "bands.jpg";
    image_files->insert(file.string());
    put(file, "old");
    // The three planes of one 16 × 16 band; the cases of height 32 need two of them.
    const std::vector<std::uint8_t> band(3 * codecs::jpeg_plane_bytes(16, 16));
    struct Case { std::string path; std::uint64_t height; std::uint64_t band_rows; bool first_arrives; std::string expected; };
    const Case cases[] = {
        {(root / "other.jpg").string(), 32, 16, true, files::NOT_LISTED_TEXT},
        {"bands.jpg", 32, 16, true, files::NOT_ABSOLUTE_TEXT},
        {file.string(), 48, 16, true, files::PIXELS_DO_NOT_MATCH_TEXT},  // three bands, two tokens
        {file.string(), 16, 8, true, files::PIXELS_DO_NOT_MATCH_TEXT},   // bands of whole MCU rows only
        {file.string(), 32, 16, false, files::LOST_TRANSFER_TEXT},
    };
    for (const Case& c : cases) {
        nlohmann::json tokens = {transfers->reserve(band.size()), transfers->reserve(band.size())};
        // Abandoning the first band turns a valid request into one whose data is gone, while the
        // second is still reserved.
        if (c.first_arrives) transfers->put_part(tokens[0].get<std::string>(), 0, band);
        else transfers->abandon(tokens[0].get<std::string>());
        EXPECT_EQ(outcome("export_jpeg_file_bytes", {{"path", c.path}, {"bands", tokens}, {"band_rows", c.band_rows},
                                                     {"width", 16}, {"height", c.height}, {"quality", 92}}),
                  c.expected)
            << c.path << " " << c.height << " " << c.band_rows;
        // A page still sending finds its bands gone.
        EXPECT_EQ(transfers->put_part(tokens[1].get<std::string>(), 0, band), files::TransferStash::PartOutcome::UnknownToken);
    }
    EXPECT_EQ(transfers->held_bytes(), 0u);
    EXPECT_EQ(contents(file), "old");
    // A single token in place of the list is refused by its type, before the picture's numbers
    // matter.
    EXPECT_EQ(outcome("export_jpeg_file_bytes", {{"path", file.string()}, {"bands", "token"}, {"band_rows", 16},
                                                 {"width", 16}, {"height", 16}, {"quality", 92}}),
              "The bands must be a list of transfer tokens.");
}

// Encodes without a path or a file: pixels go in under one token and the finished file comes out
// under another, together with its MIME type.
TEST_F(FileCommands, EncodeAnswersTheFileUnderAToken) {
    const auto encode = [&](const std::string& format, const std::string& background) {
        return call("encode_image_bytes", {{"transfer", transfers->put(READ_BACK)}, {"width", 2}, {"height", 2},
                                           {"quality", 92}, {"format", format}, {"background", background}});
    };
    const Answer plain = encode("png", "none");
    ASSERT_EQ(plain.kind, Answer::Kind::Json) << plain.text;
    EXPECT_TRUE(plain.text.starts_with(R"({"mime_type":"image/png","transfer":")")) << plain.text;
    // The answer's token is new and is taken here directly from the stash, as the page would
    // through its route.
    auto bytes = transfers->take(testing_support::json_of(plain)["transfer"].get<std::string>());
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(codecs_test::decode_png(*bytes).pixels, STRAIGHT);

    // White behind, s × a / 255 to the nearest integer plus 255 − a: 128 × 200 / 255 + 55 = 155,
    // 64 × 200 / 255 + 55 = 105, 0 + 55; 76 × 10 / 255 + 245 = 248, 178 → 252, 26 → 246.
    const Answer white = encode("png", "white");
    ASSERT_EQ(white.kind, Answer::Kind::Json) << white.text;
    bytes = transfers->take(testing_support::json_of(white)["transfer"].get<std::string>());
    const std::vector<std::uint8_t> expected = {255, 0, 0, 255, 248, 252, 246, 255, 155, 105, 55, 255, 255, 255, 255, 255};
    EXPECT_EQ(codecs_test::decode_png(*bytes).pixels, expected);

    // The format is called jpeg here, whereas the save dialog's command takes jpg.
    EXPECT_EQ(testing_support::json_of(encode("jpeg", "none"))["mime_type"], "image/jpeg");
    EXPECT_EQ(testing_support::json_of(encode("webp", "none"))["mime_type"], "image/webp");
    EXPECT_EQ(encode("gif", "none").text, files::NOT_FLAT_FORMAT_TEXT);
    EXPECT_EQ(encode("png", "grey").text, "The background must be none or white.");
}

// Three MiB of data that compresses well without being constant. The answer must be one continuous
// zlib stream, because uncompress reads a single stream and would report too small a size if it
// ended early.
TEST_F(FileCommands, DeflateAnswersOneZlibStream) {
    std::vector<std::uint8_t> layer(3 << 20);
    for (std::size_t i = 0; i < layer.size(); ++i) layer[i] = static_cast<std::uint8_t>(i / 4096 + (i % 7));
    const Answer answer = call("deflate_bytes", {{"transfer", transfers->put(layer)}, {"keep", false}});
    ASSERT_EQ(answer.kind, Answer::Kind::Json) << answer.text;
    const auto stream = transfers->take(testing_support::json_of(answer)["transfer"].get<std::string>());
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(testing_support::json_of(answer)["bytes"], stream->size());
    std::vector<std::uint8_t> inflated(layer.size());
    // Holds the buffer's capacity before the call and the number of bytes produced after it.
    uLongf size = static_cast<uLongf>(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, stream->data(), static_cast<uLong>(stream->size())), Z_OK);
    EXPECT_EQ(size, layer.size());
    EXPECT_TRUE(inflated == layer);
    EXPECT_EQ(outcome("deflate_bytes", {{"transfer", std::string(32, '0')}, {"keep", false}}), files::LOST_TRANSFER_TEXT);
}

// A stream deflated with keep can be taken twice, once by the project write and once by the page,
// in either order. The project file is the header block followed by the streams in the order of
// their tokens.
TEST_F(FileCommands, AProjectIsWrittenFromKeptStreamsThatThePageTakesToo) {
    image_files->insert((root / "picture.oxap").string());
    image_files->insert((root / "picture.png").string());
    const std::string header = R"({"width":1,"height":1,"activeIndex":0,"layers":[]})";
    // Eight signature bytes, the header length as four bytes with the lowest first, then the JSON.
    // The length is 50 here and fits in one byte, hence the three zeros. The explicit counts build
    // the bytes without relying on a terminating NUL.
    const std::string lead_text = std::string("OXAP0001", 8) + static_cast<char>(header.size()) + std::string(3, '\0') + header;
    const std::vector<std::uint8_t> lead(lead_text.begin(), lead_text.end());
    const std::vector<std::uint8_t> layer(5000, 9);
    const auto deflate = [&](bool keep) {
        const Answer answer = call("deflate_bytes", {{"transfer", transfers->put(layer)}, {"keep", keep}});
        return testing_support::json_of(answer)["transfer"].get<std::string>();
    };
    const auto write_project = [&](const fs::path& path, const std::vector<std::uint8_t>& bytes, nlohmann::json layers) {
        return outcome("write_project_bytes",
                       {{"path", path.string()}, {"header", common::encode_base64(bytes)}, {"layers", std::move(layers)}});
    };
    const std::string one = deflate(true);
    const std::string two = deflate(true);
    // The page may take a stream before the write does, or after.
    const auto taken_first = transfers->take(one);
    ASSERT_TRUE(taken_first.has_value());
    ASSERT_EQ(write_project(root / "picture.oxap", lead, {one, two}), "ok: null");
    const auto taken_after = transfers->take(two);
    ASSERT_TRUE(taken_after.has_value());
    // Both streams were made from the same layer, so they must also be equal.
    EXPECT_EQ(*taken_first, *taken_after);
    std::string expected(lead.begin(), lead.end());
    expected.append(taken_first->begin(), taken_first->end());
    expected.append(taken_after->begin(), taken_after->end());
    EXPECT_EQ(contents(root / "picture.oxap"), expected);
    EXPECT_FALSE(transfers->take(one).has_value()) << "a kept stream is taken twice, no more";

    // Twelve bytes end right after the length field, so the announced header text is absent.
    const std::vector<std::uint8_t> cut(lead.begin(), lead.begin() + 12);
    struct Case { fs::path path; std::vector<std::uint8_t> lead; bool list; std::string expected; };
    const Case cases[] = {
        {root / "other.oxap", lead, true, files::NOT_LISTED_TEXT},
        {root / "picture.png", lead, true, files::NOT_A_PROJECT_PATH_TEXT},
        {root / "picture.oxap", cut, true, files::INCOMPLETE_PROJECT_TEXT},
        {root / "picture.oxap", lead, false, "The layers must be a list of transfer tokens."},
    };
    for (const Case& c : cases) {
        // A fresh stream for each case, because even a refused write uses one of its two takes.
        const std::string kept = deflate(true);
        EXPECT_EQ(write_project(c.path, c.lead, c.list ? nlohmann::json{kept} : nlohmann::json(kept)), c.expected) << c.path;
        // A refused write still took its share: the page's take is the last.
        if (c.list) {
            EXPECT_TRUE(transfers->take(kept).has_value()) << c.path;
            EXPECT_FALSE(transfers->take(kept).has_value()) << c.path;
        }
    }
    EXPECT_EQ(write_project(root / "picture.oxap", lead, {std::string(32, '0')}), files::LOST_TRANSFER_TEXT);
    // Without keep a stream has a single take; the page uses it here, and the write then finds
    // nothing.
    const std::string once = deflate(false);
    EXPECT_TRUE(transfers->take(once).has_value());
    EXPECT_EQ(write_project(root / "picture.oxap", lead, {once}), files::LOST_TRANSFER_TEXT);
    // None of the refused writes altered the project written at the start.
    EXPECT_EQ(contents(root / "picture.oxap"), expected);
}

// The two constructor limits are the number of entries and the total of bytes. A new entry is
// always stored here, and older ones are dropped from the front until both limits hold.
TEST(TransferStash, TheOldestGoWhenTooManyOrTooMuchIsHeld) {
    // Room for three entries: the fourth pushes out the first, and the byte limit is far away.
    files::TransferStash by_count(3, 1000);
    std::vector<std::string> tokens;
    for (std::uint8_t i = 0; i < 4; ++i) tokens.push_back(by_count.put({i}));
    EXPECT_FALSE(by_count.take(tokens[0]).has_value());
    for (std::size_t i = 1; i < 4; ++i) EXPECT_TRUE(by_count.take(tokens[i]).has_value()) << i;

    // Ten bytes in total, while the limit of 100 entries is never reached.
    files::TransferStash by_bytes(100, 10);
    const std::string first = by_bytes.put(std::vector<std::uint8_t>(6, 1));
    const std::string second = by_bytes.put(std::vector<std::uint8_t>(4, 2));
    EXPECT_TRUE(by_bytes.take(first).has_value());  // 10 bytes fit together
    const std::string third = by_bytes.put(std::vector<std::uint8_t>(6, 3));   // 4 + 6 still fit
    const std::string fourth = by_bytes.put(std::vector<std::uint8_t>(5, 4));  // the oldest go until 5 fit
    EXPECT_FALSE(by_bytes.take(second).has_value());
    // Dropping the second entry leaves 6 bytes, and 6 + 5 is still above 10, so the third has to
    // go as well.
    EXPECT_FALSE(by_bytes.take(third).has_value());
    EXPECT_TRUE(by_bytes.take(fourth).has_value());
    const std::string fifth = by_bytes.put(std::vector<std::uint8_t>(10, 5));   // taken bytes no longer count
    EXPECT_TRUE(by_bytes.take(fifth).has_value());

    // What a save of many small layers keeps until its write.
    files::TransferStash defaults;
    std::vector<std::string> kept;
    // 1,024 entries of 100 bytes come to only 102,400 bytes, so this tests that the default limit
    // on entries is high enough; a lower one would lose the first layers.
    for (int i = 0; i < 1024; ++i) kept.push_back(defaults.put(std::vector<std::uint8_t>(100, 5), 2));
    for (const std::string& token : kept) EXPECT_TRUE(defaults.take(token).has_value());
}
