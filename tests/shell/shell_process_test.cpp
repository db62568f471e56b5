// The shell as a process of its own: without a display it says so in one
// line and fails before any window exists; web data written by one run is
// there in the next after a normal exit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// What one run of the host gives back. The code stays -1 when the command could not be started or
// did not end by a normal exit, so it never looks like a real exit status. The two streams are
// kept apart because the display test compares each of them exactly.
struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs the host with the environment prefix (VAR=value ...) through the shell.
Result run_host(const std::string& environment, const std::string& arguments) {
    // popen carries one stream only, so stderr takes the way through a file. The process id keeps
    // test processes that run at the same time apart.
    const fs::path err_file = fs::temp_directory_path() / ("oxhost-err-" + std::to_string(getpid()));
    // The shell splits this line into words, so the paths and values put in must hold no spaces.
    const std::string command =
        "env " + environment + " " + SHELL_HOST + " " + arguments + " 2>" + err_file.string();
    Result result;
    FILE* pipe = popen(command.c_str(), "r");
    // A line longer than 4095 bytes arrives in several pieces, which the loop joins again.
    std::array<char, 4096> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe)) result.out += buffer.data();
    // pclose waits for the command to end, so the stderr file is complete before it is read below.
    const int status = pipe ? pclose(pipe) : -1;
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err_file);
    result.err.assign(std::istreambuf_iterator<char>(in), {});
    fs::remove(err_file);
    return result;
}

// A throwaway home folder for one test. Runs that share a Home share their web data; the
// destructor removes the folder, so the next test in this process starts empty under the same
// path.
struct Home {
    fs::path path = fs::temp_directory_path() / ("oxhost-" + std::to_string(getpid()));
    Home() { fs::create_directories(path); }
    ~Home() { fs::remove_all(path); }
    // Pointing the data, cache and config folders into the temporary home keeps the host away from
    // the real user's files.
    std::string environment() const {
        const std::string p = path.string();
        return "HOME=" + p + " XDG_DATA_HOME=" + p + "/data XDG_CACHE_HOME=" + p + "/cache XDG_CONFIG_HOME=" + p +
               "/config GSETTINGS_BACKEND=memory";
    }
    fs::path script(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the host opens the path.
        std::ofstream(path / name) << text;
        return path / name;
    }
};

TEST(ShellProcess, WithoutADisplayItFailsWithOneClearLine) {
    Home home;
    const auto script = home.script("page.js", "");
    // The -u options have to stand before the assignments: env takes the first word after an
    // assignment that is not one itself as the command to run.
    const Result result = run_host("-u DISPLAY -u WAYLAND_DISPLAY " + home.environment(), script.string());
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "oxapaint: cannot open a display: Shell Host needs a graphical session (set DISPLAY or WAYLAND_DISPLAY)\n");
}

TEST(ShellProcess, WebDataSurvivesANormalExit) {
    Home home;
    // Waiting for oncomplete before the report and destroy makes sure the transaction is finished
    // when the process ends. The awaits at top level work because the host loads the script as a
    // module.
    const auto write = home.script("write.js", R"(
        localStorage.setItem('cursor', '2');
        const db = await new Promise((resolve) => {
            const open = indexedDB.open('oxapaint', 1);
            open.onupgradeneeded = () => open.result.createObjectStore('recent-files');
            open.onsuccess = () => resolve(open.result);
        });
        await new Promise((resolve) => {
            const tx = db.transaction('recent-files', 'readwrite');
            tx.objectStore('recent-files').put('/home/a/b.png', 1);
            tx.oncomplete = resolve;
        });
        await shell.invoke('report', { value: 'written' });
        await shell.destroy();
    )");
    const auto read = home.script("read.js", R"(
        const db = await new Promise((resolve) => {
            const open = indexedDB.open('oxapaint', 1);
            open.onupgradeneeded = () => open.result.createObjectStore('recent-files');
            open.onsuccess = () => resolve(open.result);
        });
        const recent = await new Promise((resolve) => {
            const get = db.transaction('recent-files').objectStore('recent-files').get(1);
            get.onsuccess = () => resolve(get.result ?? null);
        });
        await shell.invoke('report', { value: { cursor: localStorage.getItem('cursor'), recent } });
        await shell.destroy();
    )");
    const Result first = run_host(home.environment(), write.string());
    EXPECT_EQ(first.code, 0) << first.err;
    // The report is dumped as JSON, so a plain string arrives with its quotes.
    EXPECT_EQ(first.out, "\"written\"\n");
    const Result second = run_host(home.environment(), read.string());
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(second.out, "{\"cursor\":\"2\",\"recent\":\"/home/a/b.png\"}\n");
    // The home still holds the data the second run has just read, so the nulls show that an
    // incognito run does not see it.
    const Result incognito = run_host(home.environment(), "--incognito " + read.string());
    EXPECT_EQ(incognito.out, "{\"cursor\":null,\"recent\":null}\n");
}

}  // namespace
