// Guest MIPS of the interpreter on a compiled compute mix (CRC, sort, sieve).
// The program is built with the cross compiler when the benchmark starts;
// without it the benchmark reports an error and does nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "platform/process.h"
#include "tests/runtime/interp/guest_program.h"

namespace {

using namespace Tamarind::test;

const GuestImage* mix_image() {
    static GuestImage img;
    static int state = -1;  // -1 not tried, 0 failed, 1 ready
    if (state < 0) {
        state = 0;
        char dir[] = "/tmp/bench_interp_XXXXXX";
        if (mkdtemp(dir)) {
            std::filesystem::path elf = std::filesystem::path(dir) / "bench_mix";
            // The compiler's complaints, if any, go to the console as they are.
            Tamarind::platform::ProcessOptions show;
            show.stdout_to = show.stderr_to = Tamarind::platform::ProcessOutput::inherit;
            const auto built = Tamarind::platform::run_process(program_build_command("bench_mix", elf), show);
            if (built.succeeded() && load_elf(elf, &img)) state = 1;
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
