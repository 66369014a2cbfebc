// The one atomic write path: parts written in order to a fresh, private
// temporary file, which replaces the target only when it is complete.
#include "platform/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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

// A replaced file keeps the permissions its owner narrowed it to, and is
// never opened wider than the caller asked; a new file takes the caller's.
TEST(PlatformAtomicFile, AReplacedFileIsNeverOpenedWiderThanItWas) {
    TempDir t;
    // The process's mask back whatever the test's end.
    struct MaskGuard {
        mode_t old = ::umask(022);
        ~MaskGuard() { ::umask(old); }
    } mask;
    struct Case {
        const char* what;
        int existing;  // -1: no file yet
        unsigned asked;
        unsigned result;
    } const cases[] = {
        {"private file, default mode", 0600, 0666, 0600},
        {"group-readable file, private mode asked", 0640, 0600, 0600},
        {"read-only file", 0444, 0666, 0444},
        {"ordinary file", 0644, 0666, 0644},
        {"new file", -1, 0666, 0644},
    };
    for (const Case& c : cases) {
        const fs::path dest = t / (std::string(c.what) + ".txt");
        if (c.existing >= 0) {
            write_file(dest, "old");
            ASSERT_EQ(::chmod(dest.c_str(), static_cast<mode_t>(c.existing)), 0);
        }
        const std::string_view parts[] = {"new"};
        EXPECT_TRUE(atomic_replace_file(dest, parts, nullptr, c.asked)) << c.what;
        struct stat st;
        ASSERT_EQ(::stat(dest.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.result) << c.what;
        EXPECT_EQ(read_file(dest), "new") << c.what;
    }
}

// A link at the name is replaced, never followed: the file it leads to keeps
// its content and permissions and lends them to nothing.
TEST(PlatformAtomicFile, ALinkAtTheNameIsReplacedAndLendsNoPermissions) {
    TempDir t;
    struct UmaskGuard {
        mode_t old = ::umask(022);
        ~UmaskGuard() { ::umask(old); }
    } const guard;
    const fs::path target = t / "private.txt";
    write_file(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const fs::path dest = t / "link.txt";
    fs::create_symlink(target, dest);
    const std::string_view parts[] = {"new"};
    ASSERT_TRUE(atomic_replace_file(dest, parts, nullptr, 0640));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(dest)));
    struct stat st;
    ASSERT_EQ(::lstat(dest.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(read_file(dest), "new");
    EXPECT_EQ(read_file(target), "old");
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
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

// A pid no process can have: one above the system's largest.
unsigned long dead_pid() {
    unsigned long max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    return max + 1;
}

std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Temporary files a killed write left are removed by their exact name
// pattern when no live process owns them; everything else stays.
TEST(PlatformAtomicFile, StaleTemporariesOfDeadWritersAreCleared) {
    TempDir t;
    const fs::path dest = t / "card1.mcd";
    write_file(dest, "card");
    const std::string dead = std::to_string(dead_pid());
    const std::string own = std::to_string(::getpid());
    const std::string live = std::to_string(::getppid());  // the test's parent runs while it does
    for (const std::string& name : {"card1.mcd.tmp." + dead + ".1", "card1.mcd.tmp." + dead + ".22",
                                   "card1.mcd.tmp." + own + ".7"}) {
        write_file(t / name, "torn");
    }
    const std::set<std::string> kept = {
        "card1.mcd",
        "card1.mcd.tmp." + live + ".3",           // another running program may be writing it
        "card1.mcd.tmp." + dead,                  // not the pattern
        "card1.mcd.tmp." + dead + ".1.old",
        "card1.mcd.tmp." + dead + ".x",
        "card1.mcd.tmp..1",
        "xcard1.mcd.tmp." + dead + ".1",          // another file's
        "card2.mcd.tmp." + dead + ".1",
        "card1.mcd.tmp." + dead + ".4",           // a folder
        "card1.mcd.tmp." + dead + ".5",           // a link
        "target",
    };
    for (const std::string& name : kept) {
        if (name == "card1.mcd" || name.ends_with(".4") || name.ends_with(".5")) continue;
        write_file(t / name, "other");
    }
    fs::create_directory(t / ("card1.mcd.tmp." + dead + ".4"));
    fs::create_symlink(t / "target", t / ("card1.mcd.tmp." + dead + ".5"));

    EXPECT_EQ(Tamarind::platform::atomic_file_clear_stale(dest), 3u);
    EXPECT_EQ(names(t.path()), kept);
    EXPECT_EQ(read_file(t / "target"), "other");
    EXPECT_EQ(Tamarind::platform::atomic_file_clear_stale(dest), 0u);
    EXPECT_EQ(Tamarind::platform::atomic_file_clear_stale(t / "missing" / "card1.mcd"), 0u);
}

// A sweep while this process is between writing a temporary file and
// renaming it leaves that file to its write.
TEST(PlatformAtomicFile, ASweepNeverTakesAWriteInProgress) {
    TempDir t;
    static fs::path dest;
    static size_t swept;
    static bool temp_there;
    dest = t / "settings.toml";
    write_file(dest, "old");
    Tamarind::platform::atomic_file_set_before_rename_hook([](const fs::path& temp, const fs::path&) {
        swept = Tamarind::platform::atomic_file_clear_stale(dest);
        temp_there = fs::exists(temp);
    });
    const std::string_view parts[] = {"new"};
    const bool written = atomic_replace_file(dest, parts, nullptr);
    Tamarind::platform::atomic_file_set_before_rename_hook(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(swept, 0u);
    EXPECT_TRUE(temp_there);
    EXPECT_EQ(read_file(dest), "new");
    // Once the write is over, a leftover of this process's is stale.
    write_file(t / ("settings.toml.tmp." + std::to_string(::getpid()) + ".999999"), "torn");
    EXPECT_EQ(Tamarind::platform::atomic_file_clear_stale(dest), 1u);
    EXPECT_EQ(entries(t.path()), 1u);
}

// A file that must be new (a recording under its first free name) never
// replaces what took its name meanwhile, and a folder's sweep covers every
// such file by its ending.
TEST(PlatformAtomicFile, ANewFileNeverReplacesOneThatTookItsName) {
    TempDir t;
    const fs::path dest = t / "run.psxrpl";
    Tamarind::platform::AtomicFileWriter first;
    ASSERT_TRUE(first.open(dest));
    ASSERT_FALSE(first.temp_path().empty());
    ASSERT_EQ(::write(first.fd(), "new", 3), 3);
    EXPECT_EQ(read_file(first.temp_path()), "new") << "readable before the commit";
    AtomicWriteError why = AtomicWriteError::none;
    EXPECT_TRUE(first.commit_new(&why));
    EXPECT_EQ(why, AtomicWriteError::none);
    EXPECT_EQ(read_file(dest), "new");

    Tamarind::platform::AtomicFileWriter second;
    ASSERT_TRUE(second.open(dest));
    ASSERT_EQ(::write(second.fd(), "other", 5), 5);
    EXPECT_FALSE(second.commit_new(&why));
    EXPECT_EQ(why, AtomicWriteError::dest_exists);
    EXPECT_EQ(read_file(dest), "new");
    EXPECT_EQ(entries(t.path()), 1u) << "the refused temporary file is removed";
}

TEST(PlatformAtomicFile, AFolderSweepTakesTheTemporariesOfEveryFileWithTheEnding) {
    TempDir t;
    const std::string dead = std::to_string(dead_pid());
    for (const std::string& name : {"a.psxrpl.tmp." + dead + ".1", "game-boot-20240101.psxrpl.tmp." + dead + ".9"}) {
        write_file(t / name, "torn");
    }
    const std::set<std::string> kept = {
        "a.psxrpl",
        ".psxrpl.tmp." + dead + ".1",                        // no name before the ending
        "a.psxrpl.tmp." + std::to_string(::getppid()) + ".1",  // a running writer's
        "a.mcd.tmp." + dead + ".1",                          // another ending
        "a.psxrpl.bak.tmp." + dead + ".1",
    };
    for (const std::string& name : kept) write_file(t / name, "keep");
    EXPECT_EQ(Tamarind::platform::atomic_file_clear_stale_in(t.path(), ".psxrpl"), 2u);
    EXPECT_EQ(names(t.path()), kept);
    EXPECT_EQ(Tamarind::platform::atomic_file_clear_stale_in(t / "missing", ".psxrpl"), 0u);
}

}  // namespace
