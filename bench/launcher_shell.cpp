// Milliseconds per frame of the launcher's shell at 1100 x 880 (Mesa's
// software GL under xvfb-run): the real frame loop over a PlayStation model,
// timed by the host frame hook from before the interface frame to after its
// draw data is rendered, so the event wait and the buffer swap are left out.
// Reports the median and the 99th percentile over 300 frames, for the
// Dashboard and for the Home view.
#include "launcher/ui/frame_loop.h"
#include "launcher/ui/progress.h"
#include "launcher/model/model.h"
#include "launcher/ui/script.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct FrameTimes {
    Clock::time_point start;
    std::vector<double> ms;
};

void time_frame(void* context, LauncherModel*, LauncherPlatform*, int phase) {
    auto* t = static_cast<FrameTimes*>(context);
    if (phase == 0) t->start = Clock::now();
    else t->ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t->start).count());
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

void BM_LauncherShellFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    setenv("DUD_SMOKE_FRAMES", "300", 1);
    setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
    setenv("DUD_FORCE_SCALE", "1", 1);
    unsetenv("DUD_SCRIPT");
    RecompLauncherCGameInfo g{};
    g.title = "Ruckus";
    g.platform_name = "PLAYSTATION";
    g.platform_key = "psx";
    RecompLauncherCSettings s{};
    FrameTimes times;
    for (auto _ : state) {
        auto m = std::make_unique<LauncherModel>();
        launcher_model_init(m.get(), &s, &g, nullptr);
        m->view = static_cast<int>(state.range(0));
        recomp_launcher_set_host_frame_hook(time_frame, &times);
        benchmark::DoNotOptimize(launcher_run_window_with_script("launcher-shell-bench", 1100, 880, m.get(), "psx"));
        recomp_launcher_set_host_frame_hook(nullptr, nullptr);
    }
    // The first frames build the fonts and the GL objects.
    if (times.ms.size() > 10) times.ms.erase(times.ms.begin(), times.ms.begin() + 10);
    state.counters["frame_p50_ms"] = percentile(times.ms, 0.50);
    state.counters["frame_p99_ms"] = percentile(times.ms, 0.99);
}
BENCHMARK(BM_LauncherShellFrame)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
