// Advisory locks on files and folders: conflicting holders, and a lock that
// ends with its process.
#include "platform/file_lock.h"
#include "platform/atomic_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Tamarind::platform::LockMode;
using Tamarind::platform::PathLock;
using Tamarind::test::TempDir;

TEST(PathLock, HoldersConflictAsTheirModesSay) {
    TempDir t;
    const fs::path folder = t / "staging";
    fs::create_directory(folder);
    PathLock a, b, c;
    ASSERT_TRUE(a.lock(folder, LockMode::shared, false));
    EXPECT_TRUE(b.lock(folder, LockMode::shared, false)) << "shared holders share";
    EXPECT_FALSE(c.lock(folder, LockMode::exclusive, false)) << "an exclusive lock waits for every shared one";
    EXPECT_FALSE(c.held());
    a.unlock();
    b.unlock();
    ASSERT_TRUE(c.lock(folder, LockMode::exclusive, false));
    EXPECT_FALSE(a.lock(folder, LockMode::shared, false));
    PathLock moved = std::move(c);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(c.held());
    moved.unlock();
    EXPECT_TRUE(a.lock(folder, LockMode::exclusive, true));

    Tamarind::test::write_file(t / "file", "x");
    EXPECT_TRUE(b.lock(t / "file", LockMode::exclusive, false));
    fs::create_directory_symlink(folder, t / "link");
    EXPECT_FALSE(c.lock(t / "link", LockMode::shared, false)) << "a link is not followed";
    EXPECT_FALSE(c.lock(t / "missing", LockMode::shared, false));
}

TEST(PathLock, ALockEndsWithItsProcess) {
    TempDir t;
    const fs::path folder = t / "staging";
    fs::create_directory(folder);
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);  // so that the parent's close ends the read below
        PathLock held;
        const char ok = held.lock(folder, LockMode::exclusive, false) ? '1' : '0';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(go[0], &c, 1);
        ::_exit(0);  // killed or ended, the lock goes with the process
    }
    ::close(go[0]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    PathLock mine;
    EXPECT_FALSE(mine.lock(folder, LockMode::exclusive, false)) << "the child holds it";
    ::close(go[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(mine.lock(folder, LockMode::exclusive, false));
    ::close(ready[0]);
    ::close(ready[1]);
}

// A file its holder replaces through a rename stays locked at every moment:
// the new file is locked before it takes the name, and a lock taken on the
// replaced file is noticed and not counted as the name's.
TEST(PathLock, AFileReplacedByItsHolderStaysLockedUnderItsName) {
    TempDir t;
    const fs::path card = t / "card1.mcd";
    PathLock holder;
    const std::string_view first[] = {"first"};
    Tamarind::platform::AtomicWriteError why = Tamarind::platform::AtomicWriteError::none;
    ASSERT_TRUE(Tamarind::platform::atomic_replace_file_locked(card, first, &why, 0600, holder, false));
    EXPECT_TRUE(holder.held());
    PathLock other;
    EXPECT_FALSE(other.lock_current(card, LockMode::exclusive, false)) << "locked as it was made";
    EXPECT_FALSE(Tamarind::platform::atomic_replace_file_locked(card, first, &why, 0600, other, false));
    EXPECT_EQ(why, Tamarind::platform::AtomicWriteError::dest_exists) << "a new card never replaces one";

    // Another program opened the old file just before the replacement.
    const int old_file = ::open(card.c_str(), O_RDONLY);
    ASSERT_GE(old_file, 0);
    const std::string_view second[] = {"second"};
    ASSERT_TRUE(Tamarind::platform::atomic_replace_file_locked(card, second, &why, 0600, holder));
    EXPECT_EQ(Tamarind::test::read_file(card), "second");
    EXPECT_EQ(::flock(old_file, LOCK_EX | LOCK_NB), 0) << "the replaced file's lock was let go";
    ::close(old_file);
    EXPECT_FALSE(other.lock_current(card, LockMode::exclusive, false)) << "the new file is held";
    holder.unlock();
    EXPECT_TRUE(other.lock_current(card, LockMode::exclusive, false));
}

}  // namespace
