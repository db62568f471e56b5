// Image file reads and the replacing write of save_image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "mcp/file_io.hpp"

namespace fs = std::filesystem;

namespace {

// Each test runs in an empty folder of its own under the system's temporary directory. The process
// id and the test's name make up the folder name, so tests running side by side in several
// processes do not share files, and entries() can count on seeing only what the test itself made.
class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("oxapaint-files-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was killed before TearDown may have left a folder
        // of this name, and its files would upset the entry counts.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts direct children only. A temporary file left beside a single target would make this 2
    // instead of 1.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

    static std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

    fs::path folder;
};

TEST_F(FileIo, ReadsARegularFileWithinTheLimit) {
    write(folder / "a.png", "12345");
    EXPECT_EQ(mcp::read_regular_file((folder / "a.png").string(), 5).value(), bytes("12345"));
    // The limit is inclusive: the same five bytes pass with a limit of 5 and fail with 4.
    EXPECT_EQ(mcp::read_regular_file((folder / "a.png").string(), 4).error(), "The image is too large.");
}

TEST_F(FileIo, RefusesWhatIsNotARegularFile) {
    // Nothing opens this pipe for writing, so an ordinary blocking open for reading would wait
    // forever.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(mcp::read_regular_file((folder / "fifo").string()).error(), "Not a regular file");  // does not hang
    EXPECT_EQ(mcp::read_regular_file("/dev/zero").error(), "Not a regular file");
    EXPECT_EQ(mcp::read_regular_file(folder.string()).error(), "Not a regular file");
    EXPECT_EQ(mcp::read_regular_file((folder / "none").string()).error(), "No such file or directory (os error 2)");
}

TEST_F(FileIo, ReplacesAFileAndKeepsItsMode) {
    const auto target = folder / "out.png";
    write(target, "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_TRUE(mcp::replace_file(target.string(), bytes("new")).ok());
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
    EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

TEST_F(FileIo, ANewFileGetsThePlainCreateMode) {
    // The usual create mode 0666 with the mask 027 taken away gives 0640. The mask belongs to the
    // whole process, so it is put back before an ASSERT can leave the test early.
    const mode_t old_mask = ::umask(027);
    const auto written = mcp::replace_file((folder / "new.png").string(), bytes("x"));
    ::umask(old_mask);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(fs::status(folder / "new.png").permissions(), fs::perms(0640));
}

TEST_F(FileIo, WritesThroughASymbolicLink) {
    fs::create_directories(folder / "real");
    write(folder / "real/target.png", "old");
    // A relative link target is resolved from the link's own folder, not from the working
    // directory, and the write has to follow the same rule.
    fs::create_symlink("real/target.png", folder / "link.png");
    ASSERT_TRUE(mcp::replace_file((folder / "link.png").string(), bytes("new")).ok());
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_EQ(read(folder / "real/target.png"), "new");

    fs::create_symlink("real/missing.png", folder / "dangling.png");
    ASSERT_TRUE(mcp::replace_file((folder / "dangling.png").string(), bytes("made")).ok());
    EXPECT_EQ(read(folder / "real/missing.png"), "made");
}

TEST_F(FileIo, AFailedWriteLeavesTheOldFile) {
    const auto target = folder / "keep.png";
    write(target, "precious");
    // Make the write fail halfway: files may not grow past 1 KiB.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit goes down. The hard limit stays, which lets an unprivileged process
    // raise the soft one again afterwards.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 8192 bytes against a limit of 1024. With SIGXFSZ ignored the write reports an error instead
    // of ending the process. Limit and handler are restored before the first ASSERT, so a failure
    // here cannot affect later tests.
    const auto written = mcp::replace_file(target.string(), std::vector<std::uint8_t>(8192, 7));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "File too large (os error 27)");
    EXPECT_EQ(read(target), "precious");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, WriteFailures) {
    // The missing parent folder is reported, not created.
    EXPECT_EQ(mcp::replace_file((folder / "no/such.png").string(), bytes("x")).error(),
              "No such file or directory (os error 2)");
    fs::create_directories(folder / "dir.png");
    EXPECT_EQ(mcp::replace_file((folder / "dir.png").string(), bytes("x")).error(), "Is a directory (os error 21)");
}

}  // namespace
