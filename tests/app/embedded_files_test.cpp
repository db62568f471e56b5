// Every embedded front-end file decompresses to exactly the bytes the build
// bundled, and nothing else is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "assets/embedded_files.hpp"

namespace fs = std::filesystem;

namespace {

// Holds the embedded front-end table against the build folder in both directions. The first test
// walks the folder on disk, looks each regular file up under a slash-rooted path and compares the
// bytes, then compares the set of embedded paths with the set it walked. The other tests check
// content types and that near misses of a real path find nothing.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

TEST(EmbeddedFiles, EveryBuiltFileIsEmbeddedByteExact) {
    const fs::path dist = OXAPAINT_DIST_DIR;
    std::set<std::string> built;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (!entry.is_regular_file()) continue;
        // generic_string gives forward slashes and the prefix adds the root, so a file a/b.js in
        // the folder is looked up as /a/b.js.
        const std::string path = "/" + fs::relative(entry.path(), dist).generic_string();
        built.insert(path);
        const auto asset = assets::find_embedded_file(path);
        ASSERT_TRUE(asset.has_value()) << path;
        EXPECT_EQ(asset->bytes, read_file(entry.path())) << path;
    }
    const auto paths = assets::embedded_paths();
    // The loop only catches files absent from the table; equal sets also rule out an embedded path
    // with no file behind it.
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), built);
}

TEST(EmbeddedFiles, ContentTypes) {
    EXPECT_EQ(assets::find_embedded_file("/index.html")->content_type, "text/html; charset=utf-8");
    for (const auto& path : assets::embedded_paths()) {
        if (path.ends_with(".js")) {
            EXPECT_EQ(assets::find_embedded_file(path)->content_type, "text/javascript; charset=utf-8") << path;
        }
    }
}

TEST(EmbeddedFiles, UnknownPathsAreNotFound) {
    // Lookup is by exact path: case counts, "/" does not fall back to the index page, and ".." is
    // not resolved.
    for (const char* path : {"", "/", "index.html", "/INDEX.HTML", "/index.html/", "/../index.html", "/missing.js"}) {
        EXPECT_FALSE(assets::find_embedded_file(path).has_value()) << path;
    }
}
