// Guest MIPS of the interpreter on a compiled compute mix (CRC, sort, sieve).
// The program is built with the cross compiler at start; without it the
// benchmark reports an error and does nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "tests/runtime/interp/guest_program.h"

namespace {

using namespace tamarind::test;

const GuestImage* mix_image(std::string* why) {
    static GuestImage img;
    static bool tried = false, ok = false;
    static std::string reason;
    if (!tried) {
        tried = true;
        CrossTools tools = find_cross_tools();
        char dir[] = "/tmp/bench_interp_XXXXXX";
        if (!tools.available()) {
            reason = "mipsel-linux-gnu-gcc or qemu-mipsel not installed";
        } else if (!mkdtemp(dir)) {
            reason = "no temporary folder";
        } else {
            std::filesystem::path elf = std::filesystem::path(dir) / "bench_mix";
            std::string log;
            ok = build_program(tools, "bench_mix", elf, &log) && load_elf(elf, &img);
            if (!ok) reason = "build failed: " + log;
            std::filesystem::remove_all(dir);
        }
    }
    *why = reason;
    return ok ? &img : nullptr;
}

void BM_InterpreterMix(benchmark::State& state) {
    std::string why;
    const GuestImage* img = mix_image(&why);
    if (!img) {
        state.SkipWithError(why.c_str());
        return;
    }
    uint64_t insns = 0;
    for (auto _ : state) {
        InterpMachine m;
        m.load(*img);
        auto r = m.run(*img, 100'000'000);
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        insns += r.instructions;
    }
    state.counters["guest_MIPS"] =
        benchmark::Counter(static_cast<double>(insns) / 1e6, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(static_cast<int64_t>(insns));
}
BENCHMARK(BM_InterpreterMix)->Unit(benchmark::kMillisecond);

}  // namespace
