// Time from process start to the first refusal decision, without a window:
// the real executable is started with no BIOS and no disc (it refuses at the
// BIOS step and exits), and the same start sequence is timed in-process up to
// its return. Then the real executable boots the native-boot test disc
// headless with the test BIOS of its BIOS profile: the time until it reports
// its first guest instruction, the speed of a program spinning in a
// two-instruction loop, and the peak resident memory of a run of 600 frames.
#include "host/startup/runtime_paths.h"
#include "host/startup/start_refusal.h"
#include "host/startup/start_sequence.h"
#include "host/startup/teardown.h"
#include "platform/process.h"
#include "state/session_services.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A private folder holding a link to the game executable built beside the
// benchmarks (build/bench/.. /Ruckus_Zovirarodu).
struct Sandbox {
    fs::path dir;
    fs::path exe;
    Sandbox() {
        std::string tmpl = (fs::temp_directory_path() / "tamarind-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        dir = tmpl;
        std::FILE* marker = std::fopen((dir / ".gitignore").c_str(), "wb");
        if (marker) std::fclose(marker);
        std::error_code ec;
        const fs::path built = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "Ruckus_Zovirarodu";
        exe = dir / "Ruckus_Zovirarodu";
        fs::create_hard_link(built, exe, ec);
        if (ec) fs::copy_file(built, exe, ec);
        if (ec) exe.clear();
    }
    ~Sandbox() {
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

Sandbox& sandbox() {
    static Sandbox s;
    return s;
}

void BM_ProcessStartToRefusal(benchmark::State& state) {
    Sandbox& box = sandbox();
    if (box.exe.empty()) {
        state.SkipWithError("game executable not found beside the benchmarks");
        return;
    }
    Tamarind::platform::ProcessOptions options;
    options.working_dir = box.dir;
    options.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "SDL_VIDEODRIVER=dummy"};
    options.stdout_to = options.stderr_to = Tamarind::platform::ProcessOutput::discard;
    const std::vector<std::string> argv{box.exe.string(), "--headless"};
    int failures = 0;
    for (auto _ : state) {
        if (Tamarind::platform::run_process(argv, options).exit_code != 1) ++failures;
    }
    if (failures) state.SkipWithError("the start did not end with the refusal status");
}
BENCHMARK(BM_ProcessStartToRefusal)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartSequenceToRefusal(benchmark::State& state) {
    Sandbox& box = sandbox();
    if (box.dir.empty()) {
        state.SkipWithError("no private folder");
        return;
    }
    runtime_paths_set_module_path_for_test((box.dir / "Ruckus_Zovirarodu").c_str(), true);
    std::error_code ec;
    const fs::path old_cwd = fs::current_path(ec);
    fs::current_path(box.dir, ec);
    std::string exe = (box.dir / "Ruckus_Zovirarodu").string(), headless = "--headless";
    char* argv[] = {exe.data(), headless.data(), nullptr};
    // The start's log lines are not part of what is measured.
    std::fflush(nullptr);
    const int saved_out = ::dup(1), saved_err = ::dup(2), null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    for (auto _ : state) {
        start_refusal_reset_for_test();
        teardown_steps_clear();
        benchmark::DoNotOptimize(tamarind_main(2, argv));
    }
    std::fflush(nullptr);
    ::dup2(saved_out, 1);
    ::dup2(saved_err, 2);
    ::close(saved_out);
    ::close(saved_err);
    ::close(null_fd);
    fs::current_path(old_cwd, ec);
    runtime_paths_set_module_path_for_test(nullptr, false);
}
BENCHMARK(BM_StartSequenceToRefusal)->Unit(benchmark::kMillisecond);

// A player's install of the game in a private folder, and the test disc.
struct Install {
    Tamarind::test::TempDir folder;
    fs::path dir = folder.path();
    std::string disc;
    Install() {
        Tamarind::test::install_test_game_folder(dir);
        disc = Tamarind::test::native_boot_disc("hello", {"FOREVER"}).cue.string();
    }
    Tamarind::platform::ProcessOptions options() const {
        Tamarind::platform::ProcessOptions o;
        o.working_dir = dir;
        o.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=" + dir.string(), "LC_ALL=C.UTF-8",
                                                 "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
        o.timeout = std::chrono::minutes(2);
        return o;
    }
    std::vector<std::string> argv(int frames) const {
        return {(dir / "Ruckus_Zovirarodu").string(), "--headless", "--disc", disc, "--exit-at-frame",
                std::to_string(frames)};
    }
};

Install& install() {
    static Install s;
    return s;
}

// Milliseconds from starting the process to the line that names the first
// guest instruction (the run then ends at its first frame).
void BM_ProcessStartToFirstGuestInstruction(benchmark::State& state) {
    Install& box = install();
    if (box.dir.empty()) {
        state.SkipWithError("no private folder");
        return;
    }
    const std::string marker = "tamarind runtime: executing from PC=";
    for (auto _ : state) {
        Tamarind::platform::ProcessOptions options = box.options();
        std::string seen;
        const auto start = std::chrono::steady_clock::now();
        auto reached = start;
        bool found = false;
        options.on_output = [&](const char* data, size_t size) {
            if (found) return;
            seen.append(data, size);
            if (seen.find(marker) != std::string::npos) {
                reached = std::chrono::steady_clock::now();
                found = true;
            }
        };
        const Tamarind::platform::ProcessResult r = Tamarind::platform::run_process(box.argv(1), options);
        if (!found || !r.succeeded()) {
            state.SkipWithError("the run did not reach the guest");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(reached - start).count());
    }
}
BENCHMARK(BM_ProcessStartToFirstGuestInstruction)->Unit(benchmark::kMillisecond)->UseManualTime();

// The native-boot program that spins in a two-instruction loop once it has
// printed and drawn (as a wait for the vertical blank does), run headless
// for 300 frames (5 guest seconds) with idle skipping off: wall time, and
// guest time against real time (1 or more: the console's speed).
void BM_HeadlessSpinProgram300Frames(benchmark::State& state) {
    Install& box = install();
    if (box.dir.empty()) {
        state.SkipWithError("no private folder");
        return;
    }
    const std::string spin = Tamarind::test::native_boot_disc("hello", {"SPIN"}).cue.string();
    Tamarind::platform::ProcessOptions options = box.options();
    options.environment->push_back("PSX_IDLE_SKIP=0");
    options.stdout_to = options.stderr_to = Tamarind::platform::ProcessOutput::discard;
    std::vector<std::string> argv = box.argv(300);
    argv[3] = spin;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!Tamarind::platform::run_process(argv, options).succeeded()) {
            state.SkipWithError("the spin run failed");
            return;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += s;
        state.SetIterationTime(s);
    }
    state.counters["x_real_time"] = 5.0 * static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_HeadlessSpinProgram300Frames)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Peak resident memory of a headless run of 600 frames (10 guest seconds),
// from the kernel's account of the largest child this process waited for.
void BM_HeadlessRunPeakMemory(benchmark::State& state) {
    Install& box = install();
    if (box.dir.empty()) {
        state.SkipWithError("no private folder");
        return;
    }
    Tamarind::platform::ProcessOptions options = box.options();
    options.stdout_to = options.stderr_to = Tamarind::platform::ProcessOutput::discard;
    for (auto _ : state) {
        if (!Tamarind::platform::run_process(box.argv(600), options).succeeded()) {
            state.SkipWithError("the headless run failed");
            return;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HeadlessRunPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
