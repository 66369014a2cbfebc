// The contact pass and the decisions: host time of one frame's contact pass
// over 52 records in use (four characters leading, the cylinder and box
// tests and the separations translated), and of one frame's decisions of
// four computer-controlled characters (entry, choice, steps, steering and
// target choices translated). The callees outside (trigonometry, square
// root, hits, headings, direction bits, searches, the chase, random
// numbers) are native stand-ins through the override hook.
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

constexpr uint32_t kRecords = 0x800DB164u, kNodes = 0x80150000u, kDecisions = 0x800DCC84u;
constexpr uint32_t kPass = 0x8002FB50u, kDecide = 0x800353ECu;
uint32_t g_seed = 1;

uint8_t* at(uint32_t a) { return ram + (a & 0x1FFFFFu); }
void set_half(uint32_t a, uint16_t v) { std::memcpy(at(a), &v, 2); }
uint32_t word_at(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, at(a), 4);
    return v;
}

int serve(CPUState* c, uint32_t physical) {
    uint32_t& v0 = c->gpr[PSX_REG_V0];
    const int32_t a0 = static_cast<int32_t>(c->gpr[PSX_REG_A0]), a1 = static_cast<int32_t>(c->gpr[PSX_REG_A1]);
    switch (physical | 0x80000000u) {
        case 0x80063E3Cu: v0 = static_cast<uint32_t>(std::lround(4096.0 * std::sin(a0 * M_PI / 2048.0))); return 1;
        case 0x80063F18u: v0 = static_cast<uint32_t>(std::lround(4096.0 * std::cos(a0 * M_PI / 2048.0))); return 1;
        case 0x80060FB4u: v0 = static_cast<uint32_t>(std::lround(std::atan2(a0, a1) * 2048.0 / M_PI)); return 1;
        case 0x800612BCu: v0 = static_cast<uint32_t>(std::sqrt(static_cast<double>(c->gpr[PSX_REG_A0]))); return 1;
        case 0x800586C8u: g_seed = g_seed * 1103515245u + 12345u; v0 = (g_seed >> 16) & 0x7FFF; return 1;
        case 0x8002BBB8u: {
            const int32_t dx = static_cast<int16_t>(word_at(a0 + 0x18) - word_at(a1 + 0x18));
            const int32_t dz = static_cast<int16_t>(word_at(a0 + 0x20) - word_at(a1 + 0x20));
            v0 = static_cast<uint32_t>(std::lround(std::atan2(dx, dz) * 2048.0 / M_PI)) & 0xFFF;
            return 1;
        }
        case 0x8002B730u: v0 = 1u << ((static_cast<uint32_t>(a0 + 0x100) & 0xFFF) >> 9); return 1;
        case 0x8002BA4Cu:
        case 0x8002B834u:
        case 0x8002C24Cu: v0 = 0; return 1;
        case 0x8002C2F8u:
        case 0x80043CB8u:
        case 0x80036AA0u: return 1;
        default: return 0;
    }
}

// The game's routines at 0x80030000.. share their addresses with the BIOS
// boot program, which the dispatcher prefers until the game has started:
// here the game has, so its rows run there.
int boot_window(CPUState* c, uint32_t p) {
    if (p < 0x30000u || p >= 0x38000u) return 0;
    if (serve(c, p)) {
        c->pc = c->gpr[PSX_REG_RA];
        return 1;
    }
    const PsxGameDispatchEntry* row = psx_game_row_lookup(p | 0x80000000u);
    if (!row) return 0;
    c->pc = row->resume_pc;
    row->fn(c);
    return 1;
}

struct PlayBenchMachine : Tamarind::bench::BiosBenchMachine {
    PlayBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        psx_set_func_override_hook(serve);
        next_hook_ = g_psx_bios_hle_hook;
        psx_set_bios_hle_hook(boot_window);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        at(0x800DB0C9u)[0] = 4;
        for (uint32_t i = 0; i < 52; ++i) {
            const uint32_t r = kRecords + 0x80 * i, n = kNodes + 0xCC * i;
            at(r + 0x60)[0] = static_cast<uint8_t>(i);
            set_word(r + 0x54, n);
            // A grid of 8 x 7 places 300 apart; radius 200, so neighbours touch.
            set_word(r + 0x18, (i % 8) * 300);
            set_word(r + 0x20, (i / 8) * 300);
            set_half(r + 0x66, 200);
            set_half(r + 0x68, 200);
            if (i % 7 == 3) set_half(r + 0x6A, 150);  // some boxes
            set_half(n + 0x42, static_cast<uint16_t>(i < 4 ? 0 : 1));
            at(n + 0x30)[0] = 0x10;
        }
        for (uint32_t n = 0; n < 4; ++n) {
            set_half(0x800DCB64u + 24 * n + 4, 1);
            at(kDecisions + 20 * n + 4)[0] = static_cast<uint8_t>(64 * n);
        }
        static const uint32_t steps[15] = {0x800357D8u, 0x800357E0u, 0x800358B0u, 0x80035990u, 0x80035A68u,
                                           0x80035BE8u, 0x80035CA4u, 0x80035D60u, 0x80035DA0u, 0x80035E54u,
                                           0x80035F30u, 0x80035FD8u, 0x8003601Cu, 0x80036048u, 0x80036068u};
        for (uint32_t s = 0; s < 15; ++s) set_word(0x800793B8u + 4 * s, steps[s]);
        at(0x800DCD5Cu)[0] = 0x40;
    }
    ~PlayBenchMachine() {
        psx_set_func_override_hook(nullptr);
        psx_set_bios_hle_hook(next_hook_);
    }
    PsxBiosHleHookFn next_hook_ = nullptr;
};

void BM_ContactPassOver52Records(benchmark::State& state) {
    PlayBenchMachine m;
    // Each frame starts from the same places, so the pushes do not drive
    // the records apart over the iterations.
    std::vector<uint8_t> places(at(kRecords), at(kRecords) + 52 * 0x80);
    for (auto _ : state) {
        std::memcpy(at(kRecords), places.data(), places.size());
        m.call(kPass);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 52);
}
BENCHMARK(BM_ContactPassOver52Records)->Unit(benchmark::kMicrosecond);

void BM_FourPlayersDecisions(benchmark::State& state) {
    PlayBenchMachine m;
    for (auto _ : state) {
        for (uint32_t n = 0; n < 4; ++n) {
            m.ctx.gpr[20] = kRecords + 0x80 * n;  // s4: the round update's record
            m.call(kDecide, kDecisions + 20 * n, n);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);
}
BENCHMARK(BM_FourPlayersDecisions)->Unit(benchmark::kMicrosecond);

}  // namespace
