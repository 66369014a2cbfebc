// Replay playback speed: a 1,200-frame power-on recording of the native-boot
// test disc (made once, headless, its pad driven by an input script) played
// back headless with --replay-fast in a fresh process per iteration. The
// counter is replayed frames per second of wall time, process start included.
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFrames = 1200;

struct Recorded {
    Tamarind::test::TempDir dir;
    fs::path disc, replay;
    bool ok = false;
    Recorded() {
        Tamarind::test::install_test_game_folder(dir.path());
        disc = Tamarind::test::native_boot_disc("hello", {"FOREVER", "PAD_SUM"}).cue;
        replay = dir / "bench.psxrpl";
        Tamarind::test::write_file(dir / "input.txt", "20 CROSS\n80 -\n300 START+UP\n310 -\n900 CIRCLE\n");
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            dir.path(),
            {"--headless", "--disc", disc.string(), "--input-script", (dir / "input.txt").string(), "--exit-at-frame",
             std::to_string(kFrames * 2)},
            {"PSX_REPLAY_RECORD_FILE=" + replay.string(), "PSX_REPLAY_RECORD_BOOT=1",
             "PSX_REPLAY_RECORD_FRAMES=" + std::to_string(kFrames), "PSX_REPLAY_EXIT_AT_END=1"});
        ok = r.status == 0 && fs::exists(replay);
    }
};

void BM_ReplayFastPlayback(benchmark::State& state) {
    static Recorded rec;
    if (!rec.ok) {
        state.SkipWithError("the recording was not made");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Tamarind::test::GameRun r = Tamarind::test::run_game_program(
            rec.dir.path(),
            {"--headless", "--disc", rec.disc.string(), "--replay", rec.replay.string(), "--replay-fast",
             "--exit-at-frame", std::to_string(kFrames * 4)},
            {"PSX_REPLAY_EXIT_AT_END=1"});
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (r.status != 0) {
            state.SkipWithError("the replay did not end in sync");
            return;
        }
        seconds += s;
        state.SetIterationTime(s);
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(kFrames) * double(state.iterations()) / seconds);
}
BENCHMARK(BM_ReplayFastPlayback)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
