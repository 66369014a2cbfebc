// The characters' code: movement steps per second (a body launched upward
// and left to the step until it lands, over and over), the sine and cosine
// answered by native stand-ins through the override hook.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kRecord = 0x800DB1E4u, kNode = 0x80150000u, kMove = 0x8002BCB4u;
constexpr uint32_t kSine = 0x80063E3Cu, kCosine = 0x80063F18u;

uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFFu), 4);
    return v;
}

// A quarter turn apart: sine 0x800, cosine 0xDDB (a heading near 30 degrees).
int serve_trig(CPUState* c, uint32_t physical) {
    if (physical == (kSine & 0x1FFFFFFFu)) c->gpr[PSX_REG_V0] = 0x800;
    else if (physical == (kCosine & 0x1FFFFFFFu)) c->gpr[PSX_REG_V0] = 0xDDB;
    else return 0;
    return 1;
}

struct CharacterBenchMachine : Tamarind::bench::BiosBenchMachine {
    CharacterBenchMachine() {
        psx_game_tables_install(nullptr);
        g_psx_func_override_hook = serve_trig;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        set_word(kRecord + 0x54, kNode);
        set_word(kNode + 0x5C, 0x155);
        set_word(kNode + 0x24, 0x00050000u);
    }
    ~CharacterBenchMachine() { g_psx_func_override_hook = nullptr; }
};

void BM_MovementSteps(benchmark::State& state) {
    CharacterBenchMachine m;
    int64_t steps = 0;
    for (auto _ : state) {
        m.set_word(kNode + 0x28, 0xFE980000u);
        int k = 0;
        do {
            m.call(kMove, kRecord, kNode);
            ++k;
        } while (word(kNode + 0x1C) != 0 && k < 100);
        steps += k;
    }
    if (steps / static_cast<int64_t>(state.iterations()) != 27) state.SkipWithError("the launch did not land on step 27");
    state.SetItemsProcessed(steps);
}
BENCHMARK(BM_MovementSteps)->Unit(benchmark::kMicrosecond);

}  // namespace
