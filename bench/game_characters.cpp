// The characters' code: character updates per second (the four characters
// walking in free movement under pad control) and movement steps per
// second (a body launched upward and left to the step until it lands, over
// and over); the callees outside (trig, matrix, animation step) answered by
// native stand-ins through the override hook.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kRecord = 0x800DB1E4u, kNode = 0x80150000u, kMove = 0x8002BCB4u;
constexpr uint32_t kSine = 0x80063E3Cu, kCosine = 0x80063F18u, kMatrix = 0x800632E0u, kAnimStep = 0x800156ACu;
constexpr uint32_t kUpdate = 0x800296E8u, kFree = 0x800299B4u, kBlock = 0x80170000u;

uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFFu), 4);
    return v;
}

// A quarter turn apart: sine 0x800, cosine 0xDDB (a heading near 30 degrees).
int serve_trig(CPUState* c, uint32_t physical) {
    if (physical == (kSine & 0x1FFFFFFFu)) c->gpr[PSX_REG_V0] = 0x800;
    else if (physical == (kCosine & 0x1FFFFFFFu)) c->gpr[PSX_REG_V0] = 0xDDB;
    else if (physical != (kMatrix & 0x1FFFFFFFu) && physical != (kAnimStep & 0x1FFFFFFFu)) return 0;
    return 1;
}

struct CharacterBenchMachine : Tamarind::bench::BiosBenchMachine {
    CharacterBenchMachine() {
        psx_game_tables_install(nullptr);
        psx_set_func_override_hook(serve_trig);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        set_word(kRecord + 0x54, kNode);
        set_word(kNode + 0x5C, 0x155);
        set_word(kNode + 0x24, 0x00050000u);
    }
    // Four characters in free movement, each walking by its pad's
    // direction bits, with a one-part model and the ramp flag set.
    void four_walking() {
        set_word(0x80078FE8u, kFree);
        set_word(0x800DB0E4u, 2);
        ram[0xDB0CC] = 1;
        ram[0xDB0C9] = 4;
        set_word(kBlock, 0x00010101u);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t r = 0x800DB164u + 0x80u * i, n = 0x80150000u + 0x100u * i, side = 0x800DCB64u + 24u * i;
            set_word(r + 0x54, n);
            set_word(r + 0x50, kBlock);
            ram[(r + 0x60) & 0x1FFFFF] = static_cast<uint8_t>(i);
            ram[(r + 0x62) & 0x1FFFFF] = 1;
            ram[(side + 0x08) & 0x1FFFFF] = 100;
            ram[(0x800DCC84u + 20u * i + 6) & 0x1FFFFF] = 0xFF;
            ram[(0x800DCC84u + 20u * i + 7) & 0x1FFFFF] = 0xFF;
            ram[(0x800DCCD4u + i) & 0x1FFFFF] = static_cast<uint8_t>(i);
            set_word(0x800CE530u + 20u * i, 0x1000u << i);
        }
        const int16_t headings[4] = {0, 0x800, 0x400, 0xC00};
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t at = 0x80010904u + 2u * (1u << k);
            std::memcpy(ram + (at & 0x1FFFFF), &headings[k], 2);
        }
    }
    ~CharacterBenchMachine() { psx_set_func_override_hook(nullptr); }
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

void BM_FourCharacterUpdates(benchmark::State& state) {
    CharacterBenchMachine m;
    m.four_walking();
    for (auto _ : state)
        for (uint32_t i = 0; i < 4; ++i) m.call(kUpdate, i);
    if (word(0x800DB164u + 0x18u) == 0 && word(0x800DB164u + 0x20u) == 0) state.SkipWithError("nobody walked");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);
}
BENCHMARK(BM_FourCharacterUpdates)->Unit(benchmark::kMicrosecond);

}  // namespace
