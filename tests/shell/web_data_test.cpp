// Web data: a normal window keeps it under the XDG data folder named after
// the identifier, across runs; an incognito window keeps nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "window_harness.hpp"

namespace fs = std::filesystem;

namespace {

using nlohmann::json;
using shelltest::Harness;

// Runs one page in a fresh Harness and returns its report: what localStorage and IndexedDB already
// held for key before this run wrote value. Both stores are read before they are written, so a
// value that comes back was left by an earlier run.
json run_page(bool incognito, const std::string& key, const std::string& value) {
    // The object store is created in onupgradeneeded, which fires only when the database does not
    // yet exist at version 1. The script waits for oncomplete before it reports, because the
    // report ends the run and the write must be finished by then.
    Harness harness(R"(
        const { key, value } = await shell.invoke('what');
        const before = localStorage.getItem(key);
        localStorage.setItem(key, value);
        const db = await new Promise((resolve, reject) => {
            const open = indexedDB.open('oxapaint-test', 1);
            open.onupgradeneeded = () => open.result.createObjectStore('kv');
            open.onsuccess = () => resolve(open.result);
            open.onerror = () => reject(open.error);
        });
        const stored = await new Promise((resolve) => {
            const get = db.transaction('kv').objectStore('kv').get(key);
            get.onsuccess = () => resolve(get.result ?? null);
        });
        await new Promise((resolve) => {
            const tx = db.transaction('kv', 'readwrite');
            tx.objectStore('kv').put(value, key);
            tx.oncomplete = resolve;
        });
        await report({ before, stored });
    )");
    harness.config.windows[0].incognito = incognito;
    // The script is a fixed literal, so the page asks for its key and value through this command.
    harness.commands["what"] = [=](shell::CommandCall&, shell::Reply& reply) {
        reply.resolve({{"key", key}, {"value", value}});
    };
    EXPECT_EQ(harness.run(), 0);
    // Without a report the result is a null json, which equals none of the expected objects, so
    // the comparison fails too.
    return harness.reports.empty() ? json() : harness.reports[0];
}

TEST(WebData, NormalWindowsKeepTheirDataAndIncognitoWindowsKeepNone) {
    // The last folder name must match the identifier set in the Harness constructor.
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "io.oxapaint.ShellTest";
    EXPECT_EQ(run_page(false, "kept", "v1"), json({{"before", nullptr}, {"stored", nullptr}}));
    EXPECT_EQ(run_page(false, "kept", "v2"), json({{"before", "v1"}, {"stored", "v1"}}));
    EXPECT_TRUE(fs::is_directory(data));

    // Two incognito runs in a row: the second would read v3 if the first had left anything behind,
    // and either would read v2 if it shared the normal window's store.
    EXPECT_EQ(run_page(true, "kept", "v3"), json({{"before", nullptr}, {"stored", nullptr}}));
    EXPECT_EQ(run_page(true, "kept", "v4"), json({{"before", nullptr}, {"stored", nullptr}}));
    // The incognito runs did not touch what the normal window kept.
    EXPECT_EQ(run_page(false, "kept", "v5"), json({{"before", "v2"}, {"stored", "v2"}}));
}

}  // namespace
