// The special throws: host time of one frame of the per-frame object pass
// with all 48 object records in special-throw states (7..24), spread over
// every state whose per-frame routine is translated, and of the same frame
// with the 48 records all in one state. Each frame starts from the same
// records and nodes (three frames into the throws), so that none lands,
// bursts or is released over the iterations. The callees that are not
// translated, and the searches, scans, trigonometry, effects, drawing,
// sound, part nodes and release, are native stand-ins through the override
// hook; the motion steps, orientation, shrink, counters, sprite set-ups and
// free record search run translated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bios_bench.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kRecords = 0x800DB164u, kNodes = 0x80150000u, kStates = 0x80079208u;
constexpr uint32_t kUpdate = 0x80037E18u;
// The per-frame routine of each special-throw state 7..24.
constexpr uint32_t kPerFrame[18] = {0x8003ED40u, 0x80040388u, 0x8003D824u, 0x8003ACA8u, 0x8004127Cu, 0x8003C128u,
                                    0x8003C574u, 0x8003CEA4u, 0x8003E210u, 0x8003F518u, 0x8003B3ECu, 0x80040CA4u,
                                    0x8003FD5Cu, 0x8003B898u, 0x800415DCu, 0x80041B64u, 0x80041E30u, 0x80041F54u};
uint32_t g_seed = 1;

uint8_t* at(uint32_t a) { return ram + (a & 0x1FFFFFu); }
void set_half(uint32_t a, uint16_t v) { std::memcpy(at(a), &v, 2); }

bool translated(uint32_t a) { return psx_game_row_lookup(a) != nullptr; }

int serve(CPUState* c, uint32_t physical) {
    uint32_t& v0 = c->gpr[PSX_REG_V0];
    const uint32_t a = physical | 0x80000000u;
    const int32_t a0 = static_cast<int32_t>(c->gpr[PSX_REG_A0]), a1 = static_cast<int32_t>(c->gpr[PSX_REG_A1]);
    switch (a) {
        case 0x80063E3Cu: v0 = static_cast<uint32_t>(std::lround(4096.0 * std::sin(a0 * M_PI / 2048.0))); return 1;
        case 0x80063F18u: v0 = static_cast<uint32_t>(std::lround(4096.0 * std::cos(a0 * M_PI / 2048.0))); return 1;
        case 0x80060FB4u: v0 = static_cast<uint32_t>(std::lround(std::atan2(a0, a1) * 2048.0 / M_PI)); return 1;
        case 0x800612BCu: v0 = static_cast<uint32_t>(std::sqrt(static_cast<double>(c->gpr[PSX_REG_A0]))); return 1;
        case 0x800586C8u: g_seed = g_seed * 1103515245u + 12345u; v0 = (g_seed >> 16) & 0x7FFF; return 1;
        case 0x8002C018u:  // cone and nearest searches: character 1
        case 0x8002C174u: v0 = 1; return 1;
        case 0x8002BBB8u: v0 = static_cast<uint32_t>(a0 >> 4) & 0xFFF; return 1;
        case 0x8002B7C0u: v0 = c->gpr[PSX_REG_A1] + 0x10u; return 1;
        case 0x8003076Cu:  // scans and contact tests find nothing
        case 0x80030858u: v0 = 0xFFFFFFFFu; return 1;
        case 0x8002FE44u:
        case 0x8001A2FCu:
        case 0x8002F948u: v0 = 0; return 1;
        case 0x8005C484u: v0 = 0x34; return 1;
        case 0x80024ECCu:
        case 0x800161B0u:
        case 0x800632E0u:
        case 0x800446E8u:
        case 0x800448E0u:
        case 0x80044A78u:
        case 0x8002C2F8u:
        case 0x8002F88Cu:
        case 0x8002EC24u:
        case 0x8002EFBCu: return 1;
        default:
            if (translated(a)) return 0;
            v0 = 0;  // not translated yet: returns at once
            return 1;
    }
}

// The states of the throws whose per-frame routine is translated.
std::vector<uint16_t> served_states() {
    std::vector<uint16_t> out;
    for (uint16_t s = 7; s <= 24; ++s)
        if (translated(kPerFrame[s - 7])) out.push_back(s);
    return out;
}

struct ThrowsBenchMachine : Tamarind::bench::BiosBenchMachine {
    // Object records 4..51 thrown into the given states in turn, kinds 0..4
    // in turn, high in the air and moving; three frames run.
    explicit ThrowsBenchMachine(const std::vector<uint16_t>& states) {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        psx_set_func_override_hook(serve);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        for (uint32_t s = 7; s <= 24; ++s) set_word(kStates + 4 * s, kPerFrame[s - 7]);
        set_word(0x80080BA0u, 0x80170300u);
        set_half(0x800DB0CCu, 1);  // in play
        for (uint32_t i = 0; i < 52; ++i) {
            const uint32_t r = kRecords + 0x80 * i, n = kNodes + 0xCC * i;
            at(r + 0x60)[0] = static_cast<uint8_t>(i);
            set_word(r + 0x54, n);
            set_half(n + 0x0C, static_cast<uint16_t>(i < 4 ? 0 : 1 + i % 4));
            set_word(r + 0x18, (i % 8) * 400 - 1600);
            set_word(r + 0x1C, static_cast<uint32_t>(-0x800));
            set_word(r + 0x20, (i / 8) * 400 - 1200);
            for (uint32_t k = 0; k < 3; ++k) set_word(n + 0x18 + 4 * k, word(r + 0x18 + 4 * k) << 16);
            set_half(r + 0x64, 0x40);
            set_half(r + 0x66, 0x100);
            set_half(r + 0x68, 0x100);
            at(r + 0x6D)[0] = static_cast<uint8_t>(1 + i % 4);
            at(r + 0x6E)[0] = static_cast<uint8_t>(1 + i % 4);
            if (i < 4) {
                set_half(0x800DCB64u + 24 * i + 4, 50);
                continue;
            }
            const uint16_t state = states[(i - 4) % states.size()];
            set_half(n + 0x42, state);
            set_word(n + 0x5C, (i - 4) % 5);
            set_word(n + 0x24, 0x40000);
            set_word(n + 0x28, 0xFFC00000u);
            set_word(n + 0x2C, 0xFFFC0000u);
            set_half(n + 0x50, 100);
            set_word(n + 0x60, state == 24 ? 0xFFFFE890u : 0x900u);
            at(n + 0x30)[0] = 0x30;
            set_word(r + 0x70, 0x800000);
            set_word(r + 0x74, i * 0x40);
            set_word(r + 0x7C, (200u << 16) + 300u);
        }
        for (int f = 0; f < 3; ++f) call(kUpdate);
        records.assign(at(kRecords), at(kRecords) + 52 * 0x80);
        nodes.assign(at(kNodes), at(kNodes) + 52 * 0xCC);
    }
    ~ThrowsBenchMachine() { psx_set_func_override_hook(nullptr); }
    void frame() {
        std::memcpy(at(kRecords), records.data(), records.size());
        std::memcpy(at(kNodes), nodes.data(), nodes.size());
        call(kUpdate);
    }
    std::vector<uint8_t> records, nodes;
};

void BM_ThrowFrameOver48Objects(benchmark::State& state) {
    const std::vector<uint16_t> states = served_states();
    ThrowsBenchMachine m(states);
    for (auto _ : state) m.frame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 48);
    state.counters["states"] = static_cast<double>(states.size());
}
BENCHMARK(BM_ThrowFrameOver48Objects)->Unit(benchmark::kMicrosecond);

// 48 records in one state (the argument); a state not translated yet runs
// its stand-in.
void BM_ThrowFrameOneState(benchmark::State& state) {
    ThrowsBenchMachine m({static_cast<uint16_t>(state.range(0))});
    for (auto _ : state) m.frame();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 48);
}
BENCHMARK(BM_ThrowFrameOneState)->DenseRange(7, 24)->Unit(benchmark::kMicrosecond);

}  // namespace
