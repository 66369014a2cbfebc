// The game configuration's choice of guest thread scheduler reaches the run:
// with hle_scheduler off the session runs the fiber scheduler, which cannot
// load states, and a slot load asked for at start says so; by default the
// deterministic scheduler is in use and no such refusal appears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

namespace Tamarind::test {
namespace {

GameRun run_with_load_slot(const std::string& game_toml_tail) {
    TempDir dir;
    install_test_game_folder(dir.path(), game_toml_tail);
    const std::string disc = native_boot_disc("hello", {"FOREVER"}).cue.string();
    return run_game_program(dir.path(), {"--headless", "--disc", disc, "--exit-at-frame", "120"},
                            {"PSX_LOAD_SLOT=0"});
}

const char kRefusal[] =
    "savestate: load requires the HLE scheduler (default); PSX_HLE_SCHEDULER=0 run cannot load states.\n";

TEST(ThreadSchedulerStart, TheConfiguredSchedulerDecidesWhetherStatesLoad) {
    const GameRun fibers = run_with_load_slot("[runtime]\nhle_scheduler = false\n");
    ASSERT_EQ(fibers.status, 0) << fibers.out << fibers.err;
    EXPECT_NE(fibers.out.find(kRefusal), std::string::npos) << fibers.out;
    EXPECT_NE(fibers.err.find("tamarind: PSX_LOAD_SLOT=0 could not be staged\n"), std::string::npos) << fibers.err;

    const GameRun deterministic = run_with_load_slot("");
    ASSERT_EQ(deterministic.status, 0) << deterministic.out << deterministic.err;
    EXPECT_EQ(deterministic.out.find(kRefusal), std::string::npos) << deterministic.out;
    EXPECT_NE(deterministic.out.find("tamarind: PSX_LOAD_SLOT=0 staged\n"), std::string::npos) << deterministic.out;
}

}  // namespace
}  // namespace Tamarind::test
