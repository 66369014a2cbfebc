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
// there and kept, to profile the same runs by hand (window_runs.h).
#include "window_runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Tamarind::bench::kConsoleFps;
using Speed = Tamarind::bench::WindowRun;

constexpr int kFirstFrame = 180;  // after the start and the first draw
constexpr int kLastFrame = 780;   // ten guest seconds later

// One run of the spin program to the end of the bench window.
Speed run(const std::vector<std::string>& args, bool window) {
    static const Tamarind::bench::WindowRunInstall box("hello", {"SPIN"});
    return Tamarind::bench::run_window(box, args, window, kFirstFrame, kLastFrame);
}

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
