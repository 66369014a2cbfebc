// What the window benchmarks share: the program's install with one
// native-boot test disc, and one run of it through the bench window of the
// frame loop, headless or in a window on the X server of the run. A run's
// speed is its frames per second of the host time the frame loop did not
// spend waiting on the pacer, so a window that paces to the display is not
// counted against itself; beside it, each of the program's threads' processor
// time inside the window.
//
// With TAMARIND_BENCH_INSTALL naming a folder, the install is made there and
// kept, to profile the same runs by hand.
#pragma once

#include "platform/process.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Tamarind::bench {

namespace fs = std::filesystem;

constexpr double kConsoleFps = 59.94;

// The folder a benchmark installs into: TAMARIND_BENCH_INSTALL when it names
// one (kept for a look afterwards), else a temporary folder removed at the end.
struct BenchFolder {
    std::optional<Tamarind::test::TempDir> folder;
    fs::path dir;
    BenchFolder() {
        if (const char* keep = std::getenv("TAMARIND_BENCH_INSTALL"); keep && *keep) {
            dir = keep;
            fs::create_directories(dir);
        } else {
            folder.emplace();
            dir = folder->path();
        }
    }
};

struct WindowRunInstall : BenchFolder {
    std::string disc;
    WindowRunInstall(const std::string& program, const std::vector<std::string>& defines) {
        Tamarind::test::install_test_game_folder(dir);
        const Tamarind::test::NativeBootDisc& made = Tamarind::test::native_boot_disc(program, defines);
        std::error_code ec;
        fs::copy_file(made.cue.parent_path() / "boot.bin", dir / "boot.bin", fs::copy_options::overwrite_existing, ec);
        fs::copy_file(made.cue, dir / "boot.cue", fs::copy_options::overwrite_existing, ec);
        disc = ec ? made.cue.string() : (dir / "boot.cue").string();
    }
};

struct WindowRun {
    double frames = 0;
    double frames_per_s = 0;  // of host time outside the pacer's waits
    // Processor time inside the window by thread name, threads of one name
    // with a number ("llvmpipe-3") summed under the name without it; the
    // thread that runs the frames is "guest".
    std::map<std::string, double> thread_cpu_ms;
    std::string error;

    double cpu_ms_per_frame(const std::string& name) const {
        const auto at = thread_cpu_ms.find(name);
        return at == thread_cpu_ms.end() || frames <= 0 ? 0 : at->second / frames;
    }
};

inline double bench_field(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atof(line.c_str() + at + name.size() + 2);
}

// "llvmpipe-12" -> "llvmpipe"; names without a trailing number stay.
inline std::string thread_group(std::string name) {
    size_t end = name.size();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    if (end < name.size() && end > 0 && (name[end - 1] == '-' || name[end - 1] == ':' || name[end - 1] == '_')) {
        return name.substr(0, end - 1);
    }
    return end == 0 ? name : name.substr(0, end);
}

// One run of the installed disc to the end of the bench window (first to
// last frame), with the arguments after the disc and the extra environment.
inline WindowRun run_window(const WindowRunInstall& box, const std::vector<std::string>& args, bool window,
                            int first_frame, int last_frame, const std::vector<std::string>& extra_env = {}) {
    WindowRun s;
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + box.dir.string(), "LC_ALL=C.UTF-8",
                                 "SDL_AUDIODRIVER=dummy",
                                 "PSX_BENCH_WINDOW=" + std::to_string(first_frame) + ":" + std::to_string(last_frame),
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
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    Tamarind::platform::ProcessOptions options;
    options.working_dir = box.dir;
    options.environment = env;
    options.timeout = std::chrono::minutes(3);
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
    const double frames = bench_field(line, "frames"), wall = bench_field(line, "wall_ms"),
                 pacer = bench_field(line, "pacer_ms");
    if (frames <= 0 || wall <= 0 || pacer < 0 || wall <= pacer) {
        s.error = "unreadable bench line: " + line;
        return s;
    }
    s.frames = frames;
    s.frames_per_s = frames * 1000.0 / (wall - pacer);
    const std::string tag = "[BENCH_THREAD] cpu_ms=";
    for (size_t t = r.out.find(tag); t != std::string::npos; t = r.out.find(tag, t + 1)) {
        const std::string thread = r.out.substr(t, r.out.find('\n', t) - t);
        const size_t name = thread.find(" name=");
        if (name == std::string::npos) continue;
        // The thread that runs the frames is the guest's, whatever its name.
        const bool guest = thread.find(" frame_thread=1 ") != std::string::npos;
        s.thread_cpu_ms[guest ? "guest" : thread_group(thread.substr(name + 6))] +=
            std::atof(thread.c_str() + tag.size());
    }
    return s;
}

}  // namespace Tamarind::bench
