// The window tests run with a private home: HOME and the XDG folders point
// into a temporary folder, so no test reads or writes the user's own data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("oxwt-" + std::to_string(getpid()));
    for (const char* folder : {"run", "data", "cache", "config"}) fs::create_directories(home / folder);
    fs::permissions(home / "run", fs::perms::owner_all);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);  // no session bus under Xvfb
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(home, ignored);
    return result;
}
