// Atomic file replacement: readers see the old or the new content, failures
// are reported and leave no temporary file.
#include "config/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;

size_t entries(const fs::path& dir) {
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

TEST(AtomicFile, WritesAndReplaces) {
    TempDir t;
    const fs::path dest = t / "settings.toml";
    std::string error = "untouched";
    ASSERT_TRUE(psx::atomic_write_file(dest, "first", &error));
    EXPECT_EQ(read_file(dest), "first");
    ASSERT_TRUE(psx::atomic_write_file(dest, std::string("sec\0nd", 6), nullptr));
    EXPECT_EQ(read_file(dest), std::string("sec\0nd", 6));
    ASSERT_TRUE(psx::atomic_write_file(dest, "", &error));
    EXPECT_EQ(read_file(dest), "");
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(entries(t.path()), 1u);  // no temporary file left
}

TEST(AtomicFile, Failures) {
    TempDir t;
    fs::create_directory(t / "folder");
    Tamarind::test::write_file(t / "folder/keep", "x");
    const std::pair<fs::path, const char*> cases[] = {
        {"", "destination has no filename"},
        {t.path() / "sub/", "destination has no filename"},
        {t.path() / "missing/x.toml", "temporary write failed"},
        {t.path() / "folder", "atomic replace failed"},  // a non-empty folder cannot be replaced
    };
    for (const auto& [dest, message] : cases) {
        SCOPED_TRACE(dest.string());
        std::string error;
        EXPECT_FALSE(psx::atomic_write_file(dest, "content", &error));
        EXPECT_EQ(error, message);
        EXPECT_FALSE(psx::atomic_write_file(dest, "content", nullptr));
    }
    EXPECT_EQ(entries(t.path()), 1u);  // only the folder; no temporary files
    EXPECT_EQ(read_file(t / "folder/keep"), "x");
}

}  // namespace
