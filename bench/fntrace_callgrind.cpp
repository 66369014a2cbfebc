// What the function trace costs each dispatch while it waits for the game's
// start: host instructions per frame, counted by callgrind, of a headless
// run of the native-boot program that draws once and then waits in a
// two-instruction loop in the game's text (one dispatch a pass, as
// bench_window_speed runs it), with the game configuration that is shipped
// (whose entry the homebrew disc never reaches, so the start is looked for
// at every dispatch) against the same configuration naming no entry
// (nothing is looked for). A run to frame 90 less a run to frame 30 leaves
// the 60 frames between them, start-up out.
//
// Needs valgrind on the PATH; bench/fntrace_callgrind.sh builds and runs
// it. With TAMARIND_BENCH_INSTALL naming a folder, the install and
// callgrind's output files are made there and kept, to read the profiles
// with callgrind_annotate.
#include "window_runs.h"

#include "platform/process.h"
#include "support/game_process.h"
#include "support/native_boot_disc.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFromFrame = 30;
constexpr int kToFrame = 90;

std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// The shipped game.toml with the test BIOS profile named (the install holds
// the tests' synthetic BIOS image), without the disc serial (the test disc
// is not the game's) and, for the reference run, the entry replaced by 0,
// which turns the start rule off.
std::string game_toml(bool shipped_entry) {
    std::string text = read_text(fs::path(TAMARIND_SOURCE_DIR) / "game.toml");
    if (const size_t id = text.find("\nid = "); id != std::string::npos) text.erase(id + 1, text.find('\n', id + 1) - id);
    const size_t rec = text.find("[recompiler]\n");
    if (rec != std::string::npos) text.insert(rec + 13, "bios_config = \"bios.toml\"\n");
    if (!shipped_entry) {
        const size_t at = text.find("entry_pc = ");
        if (at != std::string::npos) text.replace(at, text.find('\n', at) - at, "entry_pc = \"0x0\"");
    }
    return text;
}

struct Install : Tamarind::bench::BenchFolder {
    std::string disc;
    Install() {
        const Tamarind::test::NativeBootDisc& made = Tamarind::test::native_boot_disc("hello", {"SPIN"});
        // Each run has its own folder: runs side by side share no memory
        // card or report.
        for (const char* variant : {"shipped", "no_entry"}) {
            for (int frame : {kFromFrame, kToFrame}) {
                const fs::path d = folder_of(variant, frame);
                fs::create_directories(d);
                Tamarind::test::install_test_game_folder(d);
                write_text(d / "game.toml", game_toml(std::string(variant) == "shipped"));
            }
        }
        disc = made.cue.string();
    }
    fs::path folder_of(const std::string& variant, int last_frame) const {
        return dir / (variant + "_" + std::to_string(last_frame));
    }
};

struct Count {
    double instructions = 0;
    std::string error;
};

// Host instructions of one headless run that ends at `last_frame`.
Count run(const Install& box, const std::string& variant, int last_frame) {
    Count c;
    const fs::path d = box.folder_of(variant, last_frame);
    const fs::path out = d / "callgrind.out";
    Tamarind::platform::ProcessOptions options;
    options.working_dir = d;
    options.environment = std::vector<std::string>{
        "PATH=/usr/bin:/bin", "HOME=" + d.string(), "LC_ALL=C.UTF-8", "SDL_VIDEODRIVER=dummy",
        "SDL_AUDIODRIVER=dummy", "PSX_BENCH_WINDOW=1:" + std::to_string(last_frame), "PSX_BENCH_EXIT=1",
        // The bench window is kept by the runtime diagnostics, quiet here.
        "PSX_RUNTIME_PERF_DIAG=1", "PSX_RUNTIME_PERF_DIAG_MS=600000"};
    options.timeout = std::chrono::minutes(60);
    const std::vector<std::string> argv{"valgrind",
                                        "--tool=callgrind",
                                        "--callgrind-out-file=" + out.string(),
                                        (d / "Ruckus_Zovirarodu").string(),
                                        "--headless",
                                        "--disc",
                                        box.disc};
    const Tamarind::platform::ProcessResult r = Tamarind::platform::run_process(argv, options);
    if (!r.succeeded() || r.out.find("[BENCH] window=") == std::string::npos) {
        c.error = "the run under callgrind did not reach frame " + std::to_string(last_frame) + ": " +
                  r.error_text + r.out.substr(r.out.size() > 1500 ? r.out.size() - 1500 : 0) +
                  r.err.substr(r.err.size() > 1500 ? r.err.size() - 1500 : 0);
        return c;
    }
    const std::string profile = read_text(out);
    size_t at = profile.find("\nsummary: ");
    if (at == std::string::npos) at = profile.find("\ntotals: ");
    if (at == std::string::npos) {
        c.error = "no totals in " + out.string();
        return c;
    }
    c.instructions = std::strtod(profile.c_str() + profile.find(' ', at) + 1, nullptr);
    return c;
}

void BM_FntraceCallgrindPerFrame(benchmark::State& state) {
    static const Install box;
    double per_frame[2] = {0, 0};
    for (auto _ : state) {
        // The four runs are independent: side by side they take the time of one.
        std::future<Count> runs[2][2];
        const char* variants[2] = {"shipped", "no_entry"};
        for (int v = 0; v < 2; ++v) {
            runs[v][0] = std::async(std::launch::async, run, std::cref(box), variants[v], kFromFrame);
            runs[v][1] = std::async(std::launch::async, run, std::cref(box), variants[v], kToFrame);
        }
        for (int v = 0; v < 2; ++v) {
            const Count from = runs[v][0].get(), to = runs[v][1].get();
            for (const Count* r : {&from, &to}) {
                if (!r->error.empty()) {
                    state.SkipWithError(r->error.c_str());
                    return;
                }
            }
            per_frame[v] = (to.instructions - from.instructions) / (kToFrame - kFromFrame);
        }
    }
    state.counters["shipped_Minsn_per_frame"] = per_frame[0] / 1e6;
    state.counters["no_entry_Minsn_per_frame"] = per_frame[1] / 1e6;
    state.counters["shipped_over_no_entry"] = per_frame[1] > 0 ? per_frame[0] / per_frame[1] : 0;
    std::printf("callgrind, frames %d to %d of the spin program headless: shipped game.toml %.1f M host "
                "instructions a frame, no entry %.1f M, ratio %.3f\n",
                kFromFrame, kToFrame, per_frame[0] / 1e6, per_frame[1] / 1e6,
                per_frame[1] > 0 ? per_frame[0] / per_frame[1] : 0.0);
}
BENCHMARK(BM_FntraceCallgrindPerFrame)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
