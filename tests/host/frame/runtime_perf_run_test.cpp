// The runtime diagnostics switches as the game executable reads them: a
// headless run on a native-boot disc that runs for ever, ended by the
// benchmark window's own exit.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Tamarind::test::TempDir;

TEST(RuntimePerfProcess, TheBenchWindowEndsTheRunAtItsEndFrameAndABadIntervalIsNamed) {
    TempDir dir;
    Tamarind::test::install_test_game_folder(dir.path());
    const auto& disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"});
    const Tamarind::test::GameRun run = Tamarind::test::run_game_program(
        dir.path(), {"--headless", "--disc", disc.cue.string()},
        {"PSX_RUNTIME_PERF_DIAG=1", "PSX_RUNTIME_PERF_DIAG_MS=-5", "PSX_BENCH_WINDOW=10:20", "PSX_BENCH_EXIT=1"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("tamarind: ignoring invalid PSX_RUNTIME_PERF_DIAG_MS='-5'\n"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("tamarind: runtime perf diagnostics enabled: interval=5000 ms, bench=10:20\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("[BENCH] window=10:20 frames=10 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[BENCH] self_exit=normal frame=20\n"), std::string::npos) << run.out;
}

}  // namespace
