// The effect list runner on a full list: host time of one runner pass over
// 190 shrinking effects (type 4), each handler calling the shared shrink
// step (a native stand-in through the override hook, as that routine is
// not translated here), the node pool's real routines underneath.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kHeads = 0x800EAD00u, kHead3 = 0x800EAF64u, kFreeHead = 0x8010ED2Cu, kNode = 0xCCu;
constexpr uint32_t kShrinkStep = 0x80039C70u;

uint8_t* at(uint32_t a) { return ram + (a & 0x1FFFFFu); }
uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, at(a), 4);
    return v;
}
void set_half(uint32_t a, uint16_t v) { std::memcpy(at(a), &v, 2); }

// The shrink step keeps every node alive: a step of 0 below a width of 0x40.
int serve_shrink(CPUState*, uint32_t physical) { return physical == (kShrinkStep & 0x1FFFFFFFu) ? 1 : 0; }

struct EffectBenchMachine : Tamarind::bench::BiosBenchMachine {
    EffectBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        psx_set_func_override_hook(serve_shrink);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        for (uint32_t k = 0; k < 5; ++k) {
            const uint32_t h = kHeads + kNode * k;
            set_word(h, h);
            set_word(h + 4, k < 4 ? h + kNode : 0);
            set_half(h + 0x4A, 0x8000);
        }
        set_word(kFreeHead + 4, kFreeHead + kNode);
        for (uint32_t i = 1; i <= 191; ++i) {
            const uint32_t n = kFreeHead + kNode * i;
            set_word(n, n - kNode);
            set_word(n + 4, i < 191 ? n + kNode : 0);
        }
        set_word(0x800792F4u + 16, 0x80044A50u);
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        for (int i = 0; i < 190; ++i) {
            const uint32_t n = call(0x80013BF8u, 3);
            set_half(n + 0x0C, 4);
            ram[(n + 0x30) & 0x1FFFFFu] = 0x40;
        }
    }
    ~EffectBenchMachine() { psx_set_func_override_hook(nullptr); }
};

void BM_RunnerOver190ShrinkingEffects(benchmark::State& state) {
    EffectBenchMachine m;
    for (auto _ : state) m.call(0x80043EB8u);
    uint32_t n = 0;
    for (uint32_t a = word(kHead3 + 4); a != kHeads + 4 * kNode && a != 0 && n < 300; a = word(a + 4)) ++n;
    if (n != 190) state.SkipWithError("the list lost nodes");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 190);
}
BENCHMARK(BM_RunnerOver190ShrinkingEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
