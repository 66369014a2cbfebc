// Time from opening the launcher window to its first presented frame. The
// first run is read from the launcher's own "[boot-timing]" marks (from
// "rui:platform_open:begin" to "rui:first_swap"); every iteration then
// opens the window, presents one frame and closes it. Needs an X display
// (run it under xvfb-run).
#include "launcher/ui/script.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The launcher's stderr lines of one window run.
std::string run_capturing_stderr() {
    std::fflush(stderr);
    FILE* tmp = std::tmpfile();
    if (!tmp) return {};
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(tmp), STDERR_FILENO);
    launcher_run_window_with_script("launcher-bench", 1100, 880, nullptr, "psx");
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(tmp);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, tmp)) > 0;) text.append(buf, n);
    std::fclose(tmp);
    return text;
}

// The "total" figure of the mark's line, in milliseconds; -1 when absent.
double mark_total(const std::string& log, const char* stage) {
    for (size_t at = 0; (at = log.find("[boot-timing]", at)) != std::string::npos; ++at) {
        const size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.size() < std::strlen(stage) ||
            line.compare(line.size() - std::strlen(stage), std::string::npos, stage))
            continue;
        const size_t total = line.find("total");
        double ms = -1;
        if (total != std::string::npos && std::sscanf(line.c_str() + total, "total %lf", &ms) == 1) return ms;
    }
    return -1;
}

void BM_LauncherTimeToFirstFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    setenv("DUD_BOOT_TIMING", "1", 1);
    setenv("DUD_SMOKE_FRAMES", "1", 1);
    setenv("DUD_FORCE_USABLE_BOUNDS", "1280x1024", 1);
    unsetenv("DUD_SCRIPT");
    const std::string log = run_capturing_stderr();
    const double begin = mark_total(log, "rui:platform_open:begin");
    const double ready = mark_total(log, "rui:platform_open:window+gl_ready");
    const double first = mark_total(log, "rui:first_swap");
    if (begin < 0 || ready < 0 || first < 0) {
        state.SkipWithError("the boot timing marks are missing");
        return;
    }
    state.counters["marks_window_gl_ms"] = ready - begin;
    state.counters["marks_first_frame_ms"] = first - begin;
    for (auto _ : state)
        benchmark::DoNotOptimize(launcher_run_window_with_script("launcher-bench", 1100, 880, nullptr, "psx"));
}
BENCHMARK(BM_LauncherTimeToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
