// Advisory locks on files and folders: conflicting holders, and a lock that
// ends with its process.
#include "platform/file_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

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

}  // namespace
