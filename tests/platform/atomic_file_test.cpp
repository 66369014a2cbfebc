// The one atomic write path: parts written in order to a fresh, private
// temporary file, which replaces the target only when it is complete.
#include "platform/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using Tamarind::platform::atomic_replace_file;
using Tamarind::platform::AtomicWriteError;
using Tamarind::test::read_file;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

size_t entries(const fs::path& dir) {
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

TEST(PlatformAtomicFile, PartsInOrderWithTheGivenPermissions) {
    TempDir t;
    const fs::path dest = t / "card1.mcd";
    write_file(dest, "old");
    const std::string_view parts[] = {"image", "", "trailer"};
    AtomicWriteError why = AtomicWriteError::replace;
    ASSERT_TRUE(atomic_replace_file(dest, parts, &why, 0600));
    EXPECT_EQ(why, AtomicWriteError::none);
    EXPECT_EQ(read_file(dest), "imagetrailer");
    struct stat st;
    ASSERT_EQ(::stat(dest.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(t.path()), 1u);
}

TEST(PlatformAtomicFile, EachFailureNamesItsStepAndKeepsTheTarget) {
    TempDir t;
    fs::create_directories(t / "folder/inside");
    const std::string_view parts[] = {"x"};
    const std::pair<fs::path, AtomicWriteError> cases[] = {
        {"", AtomicWriteError::no_filename},
        {t / "missing/card.mcd", AtomicWriteError::temp_create},
        {t / "folder", AtomicWriteError::replace},
    };
    for (const auto& [dest, want] : cases) {
        SCOPED_TRACE(dest.string());
        AtomicWriteError why = AtomicWriteError::none;
        EXPECT_FALSE(atomic_replace_file(dest, parts, &why));
        EXPECT_EQ(why, want);
    }
    EXPECT_TRUE(fs::is_directory(t / "folder/inside"));
    EXPECT_EQ(entries(t.path()), 1u) << "no temporary file left";
}

TEST(PlatformAtomicFile, HookSeesTheCompleteTemporaryBeforeTheRename) {
    TempDir t;
    const fs::path dest = t / "settings.toml";
    write_file(dest, "old");
    static std::string seen_temp, seen_dest;
    Tamarind::platform::atomic_file_set_before_rename_hook([](const fs::path& temp, const fs::path& d) {
        seen_temp = read_file(temp);
        seen_dest = read_file(d);
    });
    const std::string_view parts[] = {"new"};
    EXPECT_TRUE(atomic_replace_file(dest, parts, nullptr));
    Tamarind::platform::atomic_file_set_before_rename_hook(nullptr);
    EXPECT_EQ(seen_temp, "new");
    EXPECT_EQ(seen_dest, "old");
    EXPECT_EQ(read_file(dest), "new");
}

}  // namespace
