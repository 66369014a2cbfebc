// Guest MIPS of the interpreter on a compiled compute mix (CRC, sort, sieve).
// The program is built with the cross compiler when the benchmark starts;
// without it the benchmark reports an error and does nothing.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "tests/runtime/interp/guest_program.h"

extern "C" char** environ;

namespace {

using namespace tamarind::test;

// Runs the compiler as an argument vector (no shell); true on success.
bool build(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const GuestImage* mix_image() {
    static GuestImage img;
    static int state = -1;  // -1 not tried, 0 failed, 1 ready
    if (state < 0) {
        state = 0;
        char dir[] = "/tmp/bench_interp_XXXXXX";
        if (mkdtemp(dir)) {
            std::filesystem::path elf = std::filesystem::path(dir) / "bench_mix";
            if (build(program_build_command("bench_mix", elf)) && load_elf(elf, &img)) state = 1;
            std::filesystem::remove_all(dir);
        }
    }
    return state == 1 ? &img : nullptr;
}

void BM_InterpreterMix(benchmark::State& state) {
    const GuestImage* img = mix_image();
    if (!img) {
        state.SkipWithError("the mipsel cross compiler is missing or failed");
        return;
    }
    uint64_t insns = 0, slots = 0;
    for (auto _ : state) {
        InterpMachine m;
        m.load(*img);
        uint64_t slots_before = g_dirty_ram_insns_run;  // counts the delay slots run inside branches
        auto r = m.run(*img, 100'000'000);
        slots += g_dirty_ram_insns_run - slots_before;
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        insns += r.instructions;
    }
    // Instructions the driver stepped (a branch and its delay slot count
    // once), and every guest instruction executed.
    state.counters["guest_MIPS"] =
        benchmark::Counter(static_cast<double>(insns) / 1e6, benchmark::Counter::kIsRate);
    state.counters["guest_MIPS_all"] =
        benchmark::Counter(static_cast<double>(insns + slots) / 1e6, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(insns));
}
BENCHMARK(BM_InterpreterMix)->Unit(benchmark::kMillisecond);

}  // namespace
