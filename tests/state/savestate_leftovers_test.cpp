// Savestate writes that a killed run left half done, seen through the real
// start of the game program: the slot folder's temporary files of dead
// processes are removed, everything else in it stays.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using Tamarind::test::read_file;
using Tamarind::test::run_one_frame;
using Tamarind::test::TempDir;
using Tamarind::test::write_file;

namespace {

TEST(SavestateLeftovers, TemporariesOfKilledWritesAreRemovedAtStart) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const Tamarind::test::GameRun first = run_one_frame(dir.path());
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    // The slot folder is per BIOS.
    fs::path slots;
    for (const char* token : {"zovirarodu", "scph1001"}) {
        if (fs::is_directory(dir / token)) slots = dir / token;
    }
    ASSERT_FALSE(slots.empty()) << "the first start makes the slot folder";

    unsigned long max = 4194304;
    std::ifstream("/proc/sys/kernel/pid_max") >> max;
    const std::string dead = std::to_string(max + 1), live = std::to_string(::getpid());
    const std::vector<std::string> stale = {
        "state_80010000_slot01.thumb.tmp-" + dead,
        "state_80010000_quick.pst.tmp." + dead + ".3",
        "state_80010000_disc1_slot02.hdres.tmp." + dead + ".1",
        "state_80010000_slot03.pst.tmp-" + dead,
    };
    const std::vector<std::string> kept = {
        "state_80010000_slot01.pst",
        "state_80010000_slot01.thumb.tmp-" + live,       // a running program's write
        "state_80010000_quick.pst.tmp." + live + ".7",
        "notes.pst.tmp." + dead + ".1",                  // not a slot file
        "state_80010000_slot01.txt.tmp-" + dead,         // not a slot file's extension
        "state_80010000_slot05.pst.tmp-" + dead + "x",   // not the writers' form
        "state_80010000_slot06.pst.tmp." + dead,
    };
    for (const std::string& n : stale) write_file(slots / n, "a whole state");
    for (const std::string& n : kept) write_file(slots / n, "keep");
    write_file(dir / "elsewhere.txt", "keep");
    const std::string link = "state_80010000_slot07.pst.tmp-" + dead;
    fs::create_symlink(dir / "elsewhere.txt", slots / link);
    const std::string folder = "state_80010000_slot08.pst.tmp." + dead + ".2";
    fs::create_directories(slots / folder);

    const Tamarind::test::GameRun r = run_one_frame(dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& n : stale) EXPECT_FALSE(fs::exists(slots / n)) << n;
    for (const std::string& n : kept) EXPECT_EQ(read_file(slots / n), "keep") << n;
    EXPECT_TRUE(fs::is_symlink(slots / link)) << "a link is never removed";
    EXPECT_EQ(read_file(dir / "elsewhere.txt"), "keep");
    EXPECT_TRUE(fs::is_directory(slots / folder));
    EXPECT_NE(r.err.find("tamarind: removed 4 temporary file(s) an interrupted savestate write left in " +
                         slots.string() + "\n"),
              std::string::npos)
        << r.err;
}

}  // namespace
