// The cost of the game window to the guest: the native-boot program that
// prints, draws once and then spins in a two-instruction loop (as a wait for
// the vertical blank does) runs headless, then in a window with the software
// renderer and in a window with OpenGL, one after the other in this run, with
// the default settings. Each run measures the same frames through the bench
// window of the frame loop; the guest's speed is its frames per second of the
// host time the frame loop did not spend waiting on the pacer, so a window
// that paces to the display is not counted against itself. The counters are
// each window's speed over the headless speed of this run, the best of three
// turns of each.
//
// The windows need an X server (run under xvfb-run -a). With
// TAMARIND_BENCH_INSTALL naming a folder, the program's install is made
// there and kept, to profile the same runs by hand.
#include "platform/process.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kFirstFrame = 180;  // after the start and the first draw
constexpr int kLastFrame = 780;   // ten guest seconds later

struct Install {
    std::optional<Tamarind::test::TempDir> folder;
    fs::path dir;
    std::string disc;
    Install() {
        if (const char* keep = std::getenv("TAMARIND_BENCH_INSTALL"); keep && *keep) {
            dir = keep;
            fs::create_directories(dir);
        } else {
            folder.emplace();
            dir = folder->path();
        }
        Tamarind::test::install_test_game_folder(dir);
        const Tamarind::test::NativeBootDisc& made = Tamarind::test::native_boot_disc("hello", {"SPIN"});
        std::error_code ec;
        fs::copy_file(made.cue.parent_path() / "boot.bin", dir / "boot.bin", fs::copy_options::overwrite_existing, ec);
        fs::copy_file(made.cue, dir / "boot.cue", fs::copy_options::overwrite_existing, ec);
        disc = ec ? made.cue.string() : (dir / "boot.cue").string();
    }
};

Install& install() {
    static Install s;
    return s;
}

struct Speed {
    double frames_per_s = 0;  // of host time outside the pacer's waits
    std::string error;
};

double field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atof(line.c_str() + at + name.size() + 2);
}

// One run of the spin program to the end of the bench window.
Speed run(const std::vector<std::string>& args, bool window) {
    Install& box = install();
    Speed s;
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + box.dir.string(), "LC_ALL=C.UTF-8",
                                 "SDL_AUDIODRIVER=dummy",
                                 "PSX_BENCH_WINDOW=" + std::to_string(kFirstFrame) + ":" + std::to_string(kLastFrame),
                                 "PSX_BENCH_EXIT=1", "PSX_RUNTIME_PERF_DIAG=1", "PSX_RUNTIME_PERF_DIAG_MS=600000"};
    if (window) {
        const std::vector<std::string> x = Tamarind::test::x_display_env();
        if (x.empty()) {
            s.error = "no X server (run under xvfb-run -a)";
            return s;
        }
        env.insert(env.end(), x.begin(), x.end());
    } else {
        env.push_back("SDL_VIDEODRIVER=dummy");
    }
    Tamarind::platform::ProcessOptions options;
    options.working_dir = box.dir;
    options.environment = env;
    options.timeout = std::chrono::minutes(2);
    std::vector<std::string> argv{(box.dir / "Ruckus_Zovirarodu").string(), "--disc", box.disc};
    argv.insert(argv.end(), args.begin(), args.end());
    const Tamarind::platform::ProcessResult r = Tamarind::platform::run_process(argv, options);
    const size_t at = r.out.find("[BENCH] window=");
    if (!r.succeeded() || at == std::string::npos) {
        s.error = "the run did not finish its bench window: " + r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0) +
                  r.err.substr(r.err.size() > 2000 ? r.err.size() - 2000 : 0);
        return s;
    }
    const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
    const double frames = field(line, "frames"), wall = field(line, "wall_ms"), pacer = field(line, "pacer_ms");
    if (frames <= 0 || wall <= 0 || pacer < 0 || wall <= pacer) {
        s.error = "unreadable bench line: " + line;
        return s;
    }
    s.frames_per_s = frames * 1000.0 / (wall - pacer);
    return s;
}

constexpr double kConsoleFps = 59.94;

// Runs of the three kinds take turns, kRounds times, and each kind keeps its
// fastest run: the one a loaded machine disturbed least, so that a burst of
// load in one run does not pass for the cost of a window.
constexpr int kRounds = 3;

void BM_WindowAgainstHeadless(benchmark::State& state) {
    Speed headless, software, opengl;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const Speed h = run({"--headless"}, false);
            const Speed s = run({"--no-launcher", "--renderer", "software"}, true);
            const Speed g = run({"--no-launcher", "--renderer", "opengl"}, true);
            for (const Speed* r : {&h, &s, &g}) {
                if (!r->error.empty()) {
                    state.SkipWithError(r->error.c_str());
                    return;
                }
            }
            headless.frames_per_s = std::max(headless.frames_per_s, h.frames_per_s);
            software.frames_per_s = std::max(software.frames_per_s, s.frames_per_s);
            opengl.frames_per_s = std::max(opengl.frames_per_s, g.frames_per_s);
        }
    }
    state.counters["headless_fps"] = headless.frames_per_s;
    state.counters["headless_x_console"] = headless.frames_per_s / kConsoleFps;
    state.counters["software_fps"] = software.frames_per_s;
    state.counters["opengl_fps"] = opengl.frames_per_s;
    state.counters["software_over_headless"] = software.frames_per_s / headless.frames_per_s;
    state.counters["opengl_over_headless"] = opengl.frames_per_s / headless.frames_per_s;
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("window/headless: software %.3f, opengl %.3f (headless %.1f frames/s, %.2fx the console; "
                "load average %.1f on %ld CPUs)\n",
                software.frames_per_s / headless.frames_per_s, opengl.frames_per_s / headless.frames_per_s,
                headless.frames_per_s, headless.frames_per_s / kConsoleFps, load[0], sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_WindowAgainstHeadless)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
