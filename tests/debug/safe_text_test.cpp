// The crash-path file writer: the run report and the heartbeat file are
// replaced through a temporary of the writer's own, never through whatever
// already has a name beside them.
#include "debug/safe_text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(SafeWriteFileReplacing, WritesANewFileAndNeverThroughANameBesideIt) {
    Tamarind::test::TempDir dir;
    Tamarind::test::ScopedCwd cwd(dir.path());

    // A hard link where a fixed temporary name would be: writing it would
    // rewrite the file it shares.
    Tamarind::test::write_file(dir / "victim", "keep");
    ASSERT_EQ(link("victim", "report.json.tmp"), 0);
    // A pipe there: opening it to write would wait for a reader (one is
    // kept open here, so a writer that opens it does not hang the test).
    ASSERT_EQ(mkfifo("beat.json.tmp", 0600), 0);
    const int reader = open("beat.json.tmp", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A link at the name itself is replaced, not followed.
    Tamarind::test::write_file(dir / "target", "old");
    fs::create_symlink("target", dir / "linked.json");

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"report.json", "{\"reason\":\"x\"}\n"},
        {"beat.json", "beat"},
        {"linked.json", "new"},
        {"report.json", "second"},  // replaces the file it wrote before
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(safe_write_file_replacing(c.name, c.bytes.data(), c.bytes.size())) << c.name;
        const bool regular = fs::is_regular_file(fs::symlink_status(dir / c.name));
        EXPECT_TRUE(regular) << c.name;
        if (regular) {
            EXPECT_EQ(Tamarind::test::read_file(dir / c.name), c.bytes) << c.name;
        }
    }
    EXPECT_EQ(Tamarind::test::read_file(dir / "victim"), "keep");
    EXPECT_EQ(Tamarind::test::read_file(dir / "target"), "old");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "beat.json.tmp")));
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "nothing was written into the pipe";
    close(reader);
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"victim", "report.json.tmp", "beat.json.tmp", "target",
                                                           "report.json", "beat.json", "linked.json"}))
        << "no temporary is left behind";
}

}  // namespace
