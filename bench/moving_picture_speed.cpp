// What a changing picture costs the guest: the native-boot program that, in
// every frame, fills the whole screen with a new shade and draws a shaded
// triangle a step further on, three times, then waits for the vertical blank,
// runs headless, in a window with the software renderer and in a window with
// OpenGL, each at the default internal resolution (4x) and at 1x, the six
// kinds taking turns in this run. A run's speed is its frames per second of
// the host time the frame loop did not spend waiting on the pacer
// (window_runs.h); each kind keeps its fastest of three turns, the one a
// loaded machine disturbed least.
//
// Printed: each window's speed over the lower of the headless speed at the
// same internal resolution and the console's 59.94 frames/s (a window paces
// to the console, so that is the most it has to reach), the headless speed
// at 4x over that at 1x, and each window's processor time per frame by
// thread (threads of one name with a number summed, as llvmpipe's).
//
// The windows need an X server (run under xvfb-run -a).
#include "window_runs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using Tamarind::bench::kConsoleFps;
using Tamarind::bench::WindowRun;

constexpr int kFirstFrame = 180;  // after the start
constexpr int kLastFrame = 780;   // ten guest seconds later
constexpr int kRounds = 3;

struct Kind {
    const char* name;
    std::vector<std::string> args;
    bool window;
    std::vector<std::string> env;
    WindowRun best;
};

void print_threads(const Kind& k) {
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& [name, ms] : k.best.thread_cpu_ms) {
        const double per_frame = ms / k.best.frames;
        if (per_frame >= 0.05) rows.emplace_back(per_frame, name);
    }
    std::sort(rows.rbegin(), rows.rend());
    std::printf("  %-16s CPU ms/frame:", k.name);
    double total = 0;
    for (const auto& [ms, name] : rows) {
        std::printf(" %s %.2f,", name.c_str(), ms);
        total += ms;
    }
    std::printf(" all %.2f\n", total);
}

void BM_MovingPictureAgainstHeadless(benchmark::State& state) {
    static const Tamarind::bench::WindowRunInstall box("moving", {});
    const std::vector<std::string> one_x{"PSX_INTERNAL_RESOLUTION=1x"};
    std::vector<Kind> kinds = {
        {"headless 4x", {"--headless"}, false, {}, {}},
        {"software 4x", {"--no-launcher", "--renderer", "software"}, true, {}, {}},
        {"opengl 4x", {"--no-launcher", "--renderer", "opengl"}, true, {}, {}},
        {"headless 1x", {"--headless"}, false, one_x, {}},
        {"software 1x", {"--no-launcher", "--renderer", "software"}, true, one_x, {}},
        {"opengl 1x", {"--no-launcher", "--renderer", "opengl"}, true, one_x, {}},
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (Kind& k : kinds) {
                const WindowRun r = Tamarind::bench::run_window(box, k.args, k.window, kFirstFrame, kLastFrame, k.env);
                if (!r.error.empty()) {
                    state.SkipWithError((std::string(k.name) + ": " + r.error).c_str());
                    return;
                }
                if (r.frames_per_s > k.best.frames_per_s) k.best = r;
            }
        }
    }
    const double h4 = kinds[0].best.frames_per_s, h1 = kinds[3].best.frames_per_s;
    const double bar4 = std::min(h4, kConsoleFps), bar1 = std::min(h1, kConsoleFps);
    state.counters["headless_4x_fps"] = h4;
    state.counters["headless_1x_fps"] = h1;
    state.counters["headless_4x_over_1x"] = h4 / h1;
    state.counters["software_4x"] = kinds[1].best.frames_per_s / bar4;
    state.counters["opengl_4x"] = kinds[2].best.frames_per_s / bar4;
    state.counters["software_1x"] = kinds[4].best.frames_per_s / bar1;
    state.counters["opengl_1x"] = kinds[5].best.frames_per_s / bar1;
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("headless: 4x %.1f frames/s, 1x %.1f frames/s, 4x over 1x %.3f\n", h4, h1, h4 / h1);
    std::printf("window over the lower of headless and %.2f: software 4x %.3f, opengl 4x %.3f, software 1x %.3f, "
                "opengl 1x %.3f\n",
                kConsoleFps, kinds[1].best.frames_per_s / bar4, kinds[2].best.frames_per_s / bar4,
                kinds[4].best.frames_per_s / bar1, kinds[5].best.frames_per_s / bar1);
    std::printf("frames/s: ");
    for (const Kind& k : kinds) std::printf("%s %.1f%s", k.name, k.best.frames_per_s, &k == &kinds.back() ? "\n" : ", ");
    for (const Kind& k : kinds) print_threads(k);
    std::printf("load average %.1f on %ld CPUs\n", load[0], sysconf(_SC_NPROCESSORS_ONLN));
}
BENCHMARK(BM_MovingPictureAgainstHeadless)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
