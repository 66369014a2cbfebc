// The moment the game's own code starts, in the running program: the game
// configuration names the entry, and the first dispatch there starts the
// game, which the boot-phase report announces once on standard output.
#include "support/game_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GameStartRun, TheFirstDispatchAtTheConfiguredEntryStartsTheGameOnce) {
    Tamarind::test::TempDir dir;
    const Tamarind::test::GameRun r = Tamarind::test::run_test_program(dir.path(), "hello");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string line = "tamarind: bios phase: end=game_entry ";
    const size_t at = r.out.find(line);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "announced once: " << r.out;
    EXPECT_EQ(r.out.find("end=exit_no_game_entry"), std::string::npos) << r.out;
    // The game's own output follows its start.
    EXPECT_LT(at, r.out.find("hello from the guest")) << r.out;
}

}  // namespace
