// The round's translated routines on their frames, every callee outside
// them answered at once by a stand-in (v0 = 0): host time of one frame of
// play (round phase 1: the in-game frame driver with four characters and
// the play-area clamp over all 52 records) and of one frame of the results
// screen (round-end driver, results screen and tally panel in its tally).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kSentinel = 0x80FF0000u, kPlay = 0x800DB090u, kRecords = 0x800DB164u, kNode = 0x80150000u;

void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}
void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + (a & 0x1FFFFEu), &v, 2); }
void set_byte(uint32_t a, uint8_t v) { ram[a & 0x1FFFFFu] = v; }

// The round's own routines run translated; everything else returns at once.
bool ours(uint32_t physical) {
    return (physical >= 0x19F0Cu && physical < 0x1DCD4u) || (physical >= 0x1EA6Cu && physical < 0x1EAE0u);
}
int answer_zero(CPUState* c, uint32_t physical) {
    if (ours(physical) || physical < 0x10000u || physical >= 0x1F000000u) return 0;
    c->gpr[PSX_REG_V0] = 0;
    return 1;
}

struct RoundBenchMachine : Tamarind::bench::BiosBenchMachine {
    RoundBenchMachine() {
        psx_set_func_override_hook(answer_zero);
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        const uint32_t phases[3] = {0x8001A408u, 0x80019F0Cu, 0x8001B5A4u};
        for (uint32_t i = 0; i < 3; ++i) set_word(0x80078E9Cu + 4 * i, phases[i]);
        set_word(0x80078EC8u + 4 * 5, 0x8001C0A4u);
        set_word(0x8010E9CCu, 0x80120000u);
        // Four characters and twenty objects with a part node each, inside
        // the rectangle; the other records idle.
        set_byte(kPlay + 0x39, 4);
        for (uint32_t k = 0; k < 24; ++k) {
            const uint32_t r = kRecords + 0x80u * k, part = 0x80170000u + 0x100u * k;
            set_word(r + 0x18, 100u * k);
            set_word(r + 0x20, 200u * k);
            set_half(r + 0x68, 300);
            set_word(r + 0x54, part);
        }
        for (uint32_t i = 0; i < 4; ++i) set_half(0x800DCB64u + 24u * i + 4, 100);
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }
    ~RoundBenchMachine() { psx_set_func_override_hook(nullptr); }
    void frame() {
        set_word(0x800CE624u, word(0x800CE624u) + 1);
        const uint32_t phase = word(kPlay + 0x3C) & 0xFFFFu;
        ctx.gpr[PSX_REG_A0] = kPlay;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, word(0x80078E9Cu + 4 * phase), kSentinel);
    }
};

void BM_PlayFrameFourCharacters(benchmark::State& state) {
    RoundBenchMachine m;
    for (auto _ : state) {
        set_half(kPlay + 0x3C, 1);
        set_word(kPlay + 0x48, 3000);
        m.frame();
    }
    if ((word(kPlay + 0x3C) & 0xFFFFu) != 1u || word(kPlay + 0x48) != 2999u) state.SkipWithError("no frame of play ran");
}
BENCHMARK(BM_PlayFrameFourCharacters);

void BM_ResultsScreenTallyFrame(benchmark::State& state) {
    RoundBenchMachine m;
    set_word(kPlay + 0x1C48, kNode);
    set_word(kPlay + 0x4C, 0);
    for (auto _ : state) {
        set_half(kPlay + 0x3C, 2);
        set_half(kPlay + 0x40, 5);
        set_half(kPlay + 0x44, 2);
        set_half(kNode + 0x42, 2);
        for (uint32_t i = 0; i < 4; ++i) set_byte(kPlay + 0x1CE5 + i, 200);
        m.frame();
    }
    if ((word(kNode + 0x40) >> 16) != 2u || word(kPlay + 0x4C) != state.iterations())
        state.SkipWithError("the panel did not tally every frame");
}
BENCHMARK(BM_ResultsScreenTallyFrame);

}  // namespace
