// Whole-file reads and the atomic replacing write every native save uses.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include "common/atomic_file.hpp"
#include "common/file_read.hpp"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own, named after the process and the test so that
// parallel runs do not collide, and removes it afterwards.
class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("oxapaint-files-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was killed may have left a folder under the same process number.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The stream is a temporary, so it is flushed and closed before the function returns.
    static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Hidden files are counted too, so a forgotten ".tmp" file shows up here. Subfolders count as
    // one entry and are not entered.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

    static std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

    fs::path folder;
};

TEST_F(FileIo, ReadsARegularFileWithinTheLimit) {
    write(folder / "a.png", "12345");
    // The limit is inclusive: five bytes pass at 5 and are too large at 4.
    EXPECT_EQ(common::read_regular_file((folder / "a.png").string(), 5).bytes, bytes("12345"));
    EXPECT_TRUE(common::read_regular_file((folder / "a.png").string(), 4).too_large);
}

TEST_F(FileIo, RefusesWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    const auto read = [](const fs::path& path) { return common::read_regular_file(path.string(), 100).error; };
    EXPECT_EQ(read(folder / "fifo"), common::NOT_REGULAR_FILE_TEXT);  // does not hang
    // A device that never reaches its end, so reading it first and judging later would not do.
    EXPECT_EQ(read("/dev/zero"), common::NOT_REGULAR_FILE_TEXT);
    // A directory gets the system's own error text, not the one for other irregular files.
    EXPECT_EQ(read(folder), "Is a directory (os error 21)");
    EXPECT_EQ(read(folder / "none"), "No such file or directory (os error 2)");
}

TEST_F(FileIo, ReplacesAFileAndKeepsItsMode) {
    const auto target = folder / "out.png";
    write(target, "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_FALSE(common::write_file_atomically(target.string(), bytes("new")));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(FileIo, ANewFileGetsThePlainCreateMode) {
    // A plain create asks for 0666, and 0666 without the bits of 027 is 0640. The mask belongs to
    // the whole process, so it is put back before an assertion can leave the test.
    const mode_t old_mask = ::umask(027);
    const auto error = common::write_file_atomically((folder / "new.png").string(), bytes("x"));
    ::umask(old_mask);
    ASSERT_FALSE(error) << *error;
    EXPECT_EQ(fs::status(folder / "new.png").permissions(), fs::perms(0640));
}

TEST_F(FileIo, ASymbolicLinkAtTheTargetIsReplacedAndItsTargetLeftAlone) {
    fs::create_directories(folder / "real");
    write(folder / "real/target.png", "old");
    // 0604 is a mode that no usual umask produces, so it would stand out if it were copied to the
    // new file.
    ASSERT_EQ(::chmod((folder / "real/target.png").c_str(), 0604), 0);
    fs::create_symlink("real/target.png", folder / "link.png");
    ASSERT_FALSE(common::write_file_atomically((folder / "link.png").string(), bytes("new")));
    // symlink_status does not follow links, so this shows that the link itself has become a
    // regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "link.png")));
    EXPECT_EQ(read(folder / "link.png"), "new");
    EXPECT_EQ(read(folder / "real/target.png"), "old");
    // The link's target lends it nothing: the new file gets the plain mode.
    EXPECT_NE(fs::status(folder / "link.png").permissions(), fs::perms(0604));

    // Writing through this link would create real/missing.png; the last check makes sure that it
    // does not appear.
    fs::create_symlink("real/missing.png", folder / "dangling.png");
    ASSERT_FALSE(common::write_file_atomically((folder / "dangling.png").string(), bytes("made")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "dangling.png")));
    EXPECT_EQ(read(folder / "dangling.png"), "made");
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "real/missing.png")));
}

TEST_F(FileIo, FollowingFinalLinksFindsWhereAPlainOpenWouldWrite) {
    fs::create_directories(folder / "real");
    fs::create_symlink("real/target.png", folder / "link.png");
    fs::create_symlink("link.png", folder / "chain.png");
    // A link to itself, which can never be resolved.
    fs::create_symlink("loop.png", folder / "loop.png");
    const struct {
        fs::path given;
        std::string reached;  // empty: an error
    } cases[] = {
        {folder / "plain.png", (folder / "plain.png").string()},
        {folder / "chain.png", (folder / "real/target.png").string()},
        {folder / "loop.png", ""},
    };
    for (const auto& c : cases) {
        // follow_final_links changes the path in place. The chain ends at real/target.png, which
        // was never created, so the final file need not exist.
        std::string path = c.given.string();
        const auto error = common::follow_final_links(path);
        if (c.reached.empty()) {
            EXPECT_EQ(error.value_or(""), "Too many levels of symbolic links (os error 40)") << c.given;
        } else {
            EXPECT_FALSE(error) << *error;
            EXPECT_EQ(path, c.reached);
        }
    }
}

// The writer is killed with SIGKILL while it writes: the folder holds the
// target alone, with whole bytes, and no temporary file under any name.
TEST_F(FileIo, AKillDuringTheWriteLeavesNoTemporaryFile) {
    const auto target = folder / "picture.png";
    write(target, "old bytes");
    // 128 MiB take long enough to write that the polling below can catch the file half full.
    constexpr std::size_t SIZE = std::size_t{128} << 20;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child only writes and leaves through _exit, so it neither runs the test framework's exit
    // handlers nor flushes output buffers copied by the fork.
    if (child == 0) {
        const std::vector<std::uint8_t> bytes(SIZE, 7);
        common::write_file_atomically(target.string(), bytes);
        _exit(0);
    }
    // Kill as soon as the child's open file in the folder has some of the
    // bytes but not all of them.
    const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
    const std::string inside = folder.string() + "/";
    bool killed_mid_write = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!killed_mid_write && std::chrono::steady_clock::now() < deadline) {
        // The child may close a descriptor or end between two steps. The error code keeps a failed
        // lookup from throwing, and the next round tries again.
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(descriptors, ignored)) {
            const std::string opened = fs::read_symlink(entry.path(), ignored).string();
            struct stat info {};
            if (!opened.starts_with(inside) || ::stat(entry.path().c_str(), &info) != 0) continue;
            const auto size = static_cast<std::size_t>(info.st_size);
            if (S_ISREG(info.st_mode) && size > 0 && size < SIZE) {
                ::kill(child, SIGKILL);
                killed_mid_write = true;
                break;
            }
        }
        int status = 0;
        // WNOHANG returns at once, so a child that has already ended stops the loop instead of
        // letting it run to the deadline.
        if (!killed_mid_write && ::waitpid(child, &status, WNOHANG) == child) break;  // finished first
    }
    if (!killed_mid_write) ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Without a kill in the middle of the write, the two checks below would prove nothing.
    ASSERT_TRUE(killed_mid_write) << "the write ended before it could be caught";
    EXPECT_EQ(entries(), 1u);
    EXPECT_EQ(read(target), "old bytes");
}

TEST_F(FileIo, AFailedWriteLeavesTheOldFile) {
    const auto target = folder / "keep.png";
    write(target, "precious");
    // Make the write fail halfway: files may not grow past 1 KiB.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit is lowered, so it can be raised again without privileges. With SIGXFSZ
    // ignored, a write past 1024 bytes fails with error 27 instead of ending the process.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto error = common::write_file_atomically(target.string(), std::vector<std::uint8_t>(8192, 7),
                                                     [](int) { return std::string(".tmpFIXED"); });
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // The limit and the handler apply to the whole process, so both are restored before the
    // assertions.
    std::signal(SIGXFSZ, old_handler);

    ASSERT_TRUE(error);
    EXPECT_EQ(*error, "File too large (os error 27) at path \"" + (folder / ".tmpFIXED").string() + "\"");
    EXPECT_EQ(read(target), "precious");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, WriteFailures) {
    const auto fixed = [](int) { return std::string(".tmpABCDEF"); };
    // The folder is missing, so creating the temporary file already fails and the error names that
    // file, not the target.
    EXPECT_EQ(common::write_file_atomically((folder / "no/such.png").string(), bytes("x"), fixed).value_or(""),
              "No such file or directory (os error 2) at path \"" + (folder / "no/.tmpABCDEF").string() + "\"");
    fs::create_directories(folder / "dir.png");
    // Here the temporary file can be written and only the final rename fails. The single entry
    // counted below is dir.png itself, so the temporary file was removed.
    EXPECT_EQ(common::write_file_atomically((folder / "dir.png").string(), bytes("x")).value_or(""),
              "failed to persist temporary file: Is a directory (os error 21)");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, TakenTemporaryNamesAreSkippedUntilTheyRunOut) {
    write(folder / ".tmpTAKEN0", "someone else's");
    int calls = 0;
    // The first name is taken, the second is free.
    const auto second_free = [&](int attempt) { ++calls; return std::string(attempt == 0 ? ".tmpTAKEN0" : ".tmpFREE01"); };
    ASSERT_FALSE(common::write_file_atomically((folder / "a.png").string(), bytes("x"), second_free));
    // Attempts are numbered from 0 and stop at the first free name.
    EXPECT_EQ(calls, 2);
    // A taken name must be skipped, never opened for writing, or another program's file would be
    // lost.
    EXPECT_EQ(read(folder / ".tmpTAKEN0"), "someone else's");

    calls = 0;
    const auto always_taken = [&](int) { ++calls; return std::string(".tmpTAKEN0"); };
    // When the attempts run out the error names the folder, since no single temporary name is to
    // blame.
    EXPECT_EQ(common::write_file_atomically((folder / "b.png").string(), bytes("x"), always_taken).value_or(""),
              "too many temporary files exist at path \"" + folder.string() + "\"");
    EXPECT_EQ(calls, common::TEMP_NAME_ATTEMPTS);
    EXPECT_FALSE(fs::exists(folder / "b.png"));
}

TEST(TempNames, SixCharactersOfTheSixtyTwo) {
    std::set<std::string> seen;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const std::string name = common::random_temp_name(attempt % 5);
        // Four characters of ".tmp" and six random ones.
        ASSERT_EQ(name.size(), 10u);
        ASSERT_TRUE(name.starts_with(".tmp"));
        // isalnum is undefined for negative values, hence the cast from char.
        for (char c : name.substr(4)) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
        seen.insert(name);
    }
    EXPECT_GT(seen.size(), 195u);  // 62^6 names: repeats in 200 draws are all but impossible
}

}  // namespace
