// The dot burst at its fullest: host time of one frame with 190 dots in
// flight (the background quad, a take from the exhausted pool, then every
// dot moved through the game's sine and cosine and drawn as a one-pixel
// packet into table B). The dots stand still (no speed, no acceleration),
// so every frame does the same work.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bios_bench.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kFreePacket = 0x800CE6CCu, kPacketArea = 0x800CEF8Cu, kHeaderB = 0x8010E9F0u;
constexpr uint32_t kBaseB = 0x800CE788u, kHeads = 0x800EAD00u, kHead3 = 0x800EAF64u, kFreeHead = 0x8010ED2Cu;
constexpr uint32_t kNode = 0xCCu, kSineTable = 0x8009B334u, kBurst = 0x80055EB8u;
constexpr uint32_t kDots = 190;

struct DotBenchMachine : Tamarind::bench::BiosBenchMachine {
    DotBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        set_word(kHeaderB, 8);
        set_word(kHeaderB + 4, kBaseB);
        set_word(0x800CE644u, 0);
        ram[0x800CE2B2u - 0x80000000u] = 0x80;  // fade level: full
        set_word(0x8010D544u, 319);
        set_word(0x8010D548u, 239);
        for (uint32_t a = 0; a <= 0x400; ++a) {
            const auto v = static_cast<int16_t>(std::lround(4096.0 * std::sin(a * M_PI / 2048.0)));
            std::memcpy(ram + (kSineTable + 2 * a - 0x80000000u), &v, 2);
        }
        // Five chained list heads, the free list empty, the dots in list 3
        // spread over the screen.
        for (uint32_t k = 0; k < 5; ++k) {
            const uint32_t h = kHeads + kNode * k;
            set_word(h, k == 3 ? kFreeHead + kNode * kDots : h);
            set_word(h + 4, k == 3 ? kFreeHead + kNode : k < 4 ? h + kNode : 0);
        }
        set_word(kFreeHead + 4, 0);
        for (uint32_t i = 1; i <= kDots; ++i) {
            const uint32_t n = kFreeHead + kNode * i;
            for (uint32_t o = 0; o < kNode; o += 4) set_word(n + o, 0);
            set_word(n, i == 1 ? kHead3 : n - kNode);
            set_word(n + 4, i < kDots ? n + kNode : kHead3 + kNode);
            set_word(n + 0x08, 0x40506000u);
            set_word(n + 0x0C, 7);
            set_word(n + 0x18, ((i * 37) % 320) << 16);
            set_word(n + 0x1C, ((i * 53) % 240) << 16);
            set_word(n + 0x5C, (i * 211) & 0xFFF);
        }
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }
    void frame() {
        set_word(kFreePacket, kPacketArea);
        for (uint32_t e : {254u, 255u}) set_word(kBaseB + 4 * e, (kBaseB + 4 * (e - 1)) & 0xFFFFFFu);
        call(kBurst);
    }
};

void BM_DotBurstFrame190(benchmark::State& state) {
    DotBenchMachine m;
    for (auto _ : state) m.frame();
    // The background quad and 190 one-pixel packets.
    if (m.word(kFreePacket) - kPacketArea != 36 + 12 * kDots) state.SkipWithError("the burst's packets");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDots);
}
BENCHMARK(BM_DotBurstFrame190)->Unit(benchmark::kMicrosecond);

}  // namespace
