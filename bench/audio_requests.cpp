// The game's audio request layer and CD data loader on their hot paths:
// sound-effect requests per second through the request entry (a full effect
// table, ids spread over it, the bank in a middle slot) and loader ticks per
// second, idle and while sound banks load one after the other. The CD-ROM
// and sound libraries below are minimal stand-ins behind the dispatcher's
// override hook, answering at once.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "generated/game/audio/audio_layout.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kSentinel = 0x80FF0000u;

uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}
void set_byte(uint32_t a, uint8_t v) { ram[a & 0x1FFFFFu] = v; }
uint8_t byte(uint32_t a) { return ram[a & 0x1FFFFFu]; }

uint64_t s_library_calls = 0;
uint32_t s_pieces = 0;

// The libraries: every call answers at once, as a drive that completes each
// command and a sound library that takes each bank in two pieces.
int libraries(CPUState* c, uint32_t p) {
    const uint32_t a = p | 0x80000000u;
    uint32_t v = 0;
    switch (a) {
    case CD_SYNC: v = 2; break;
    case CD_CONTROL: case CD_CONTROL_WAIT: case CD_READ: v = 1; break;
    case CD_READ_SYNC: v = 0; break;
    case CD_POSITION: v = c->gpr[PSX_REG_A1]; break;
    case SND_BANK_OPEN: v = 7; break;
    case SND_TRANSFER_WAIT: v = 1; break;
    case SND_TRANSFER_PIECE: v = (++s_pieces & 1) ? 0xFFFFFFFEu : (c->gpr[PSX_REG_A2] & 0xFFFFu); break;
    case SND_ONE_SHOT: case SND_KEY_OFF_NOTE: case SND_SERVICE: case SND_CD_VOLUME: case SND_BANK_CLOSE:
    case SND_KEY_ON_TONE: case SND_KEY_OFF_VOICE: case VSYNC: v = 0; break;
    default: return 0;
    }
    ++s_library_calls;
    c->gpr[PSX_REG_V0] = v;
    return 1;
}

struct AudioBenchMachine : Tamarind::bench::BiosBenchMachine {
    AudioBenchMachine() {
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        ctx.gpr[PSX_REG_GP] = 0x8009DCC8u;
        for (uint32_t i = 0; i < SOUND_EFFECT_RECORDS; ++i) {
            const uint32_t e = SOUND_EFFECT_TABLE + 44 * i;
            set_word(e, 0x1100u + i);
            set_word(e + 0x18, 0x00020001u);
            set_word(e + 0x1C, 0x0000003Cu);
            set_word(e + 0x28, 0x11);
        }
        for (uint32_t k = 0; k < 13; ++k) {
            set_word(SOUND_BANK_KEYS + 4 * k, k == 6 ? 0x11 : 999);
            set_word(SOUND_BANK_HANDLES + 4 * k, k == 6 ? 5 : 999);
        }
        // The loader's state table (the steps of a sound data load; the rest
        // go to the tail) and a gate table that keeps the gate.
        const uint32_t load_cases[] = {0x800285C0u, 0x80028620u, 0x800286B0u, 0x80028728u, 0x800287B0u,
                                       0x800287DCu, 0x80028808u, 0x8002882Cu, 0x80028850u, 0x80028894u,
                                       0x800288B4u, 0x80028954u, 0x800289F4u, 0x80028AE0u, 0x80028B54u,
                                       0x80028B80u, 0x80028BA4u, 0x80028BC4u, 0x80028BE0u, 0x80028C24u,
                                       0x80028C6Cu, 0x80028DF8u, 0x80028EE0u, 0x80028F0Cu, 0x80028F84u,
                                       0x80028FACu, 0x80029048u, 0x800290E4u};
        for (uint32_t s = 0; s <= 0x4F; ++s) {
            set_word(CD_LOADER_STATE_TABLE + 4 * s, s >= 0x33 && s <= 0x4E ? load_cases[s - 0x33] : 0x8002919Cu);
            set_word(CD_LOADER_GATE_TABLE + 4 * s, 0x800293DCu);
        }
        // The bank: header of 2 sectors, body of 60 (the two-part path).
        set_word(SOUND_BANK_FILE_TABLE + 0x00, 1000);
        set_word(SOUND_BANK_FILE_TABLE + 0x04, 0x100);
        set_word(SOUND_BANK_FILE_TABLE + 0x08, 2);
        set_word(SOUND_BANK_FILE_TABLE + 0x0C, 1002);
        set_word(SOUND_BANK_FILE_TABLE + 0x14, 60);
        set_word(SOUND_BANK_RECORD_INDEX, 0);
        set_word(SOUND_BANK_SLOT, 3);
        set_word(SOUND_LOAD_ADDRESS, 0x801A9690u);
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        psx_set_func_override_hook(libraries);
    }
    ~AudioBenchMachine() { psx_set_func_override_hook(nullptr); }
    void call(uint32_t target, uint32_t a0 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, target, kSentinel);
    }
};

// Effect ids spread over the table (look-ups of 1 to 383 entries).
void BM_EffectRequests(benchmark::State& state) {
    AudioBenchMachine m;
    uint32_t i = 0;
    const uint64_t before = s_library_calls;
    for (auto _ : state) {
        m.call(AUDIO_REQUEST, 0x1100u + i);
        i = (i + 37) % SOUND_EFFECT_RECORDS;
    }
    if (s_library_calls - before != static_cast<uint64_t>(state.iterations())) state.SkipWithError("an effect did not play");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_EffectRequests);

void BM_LoaderTicksIdle(benchmark::State& state) {
    AudioBenchMachine m;
    set_byte(CD_LOADER_STATE, 0);
    for (auto _ : state) m.call(CD_LOADER_TICK);
    if (byte(CD_LOADER_STATE) != 0) state.SkipWithError("the idle loader moved");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LoaderTicksIdle);

// One bank load after another: every tick a step of the load.
void BM_LoaderTicksLoading(benchmark::State& state) {
    AudioBenchMachine m;
    uint64_t loads = 0;
    set_byte(CD_LOADER_STATE, 0x33);
    for (auto _ : state) {
        m.call(CD_LOADER_TICK);
        if (byte(CD_LOADER_STATE) == 0) {
            set_byte(CD_LOADER_STATE, 0x33);
            ++loads;
        }
    }
    if (state.iterations() > 100 && loads == 0) state.SkipWithError("no load ended");
    if (word(SOUND_BANK_HANDLES + 12) != 7 && loads != 0) state.SkipWithError("the bank's handle is missing");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["loads"] = static_cast<double>(loads);
}
BENCHMARK(BM_LoaderTicksLoading);

}  // namespace
