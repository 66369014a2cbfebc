// The primitive builders on their busiest screen: host time of one frame of
// the four-panel screen (the backdrop with its heading list and panels,
// four panel values of five digits and the marker row), the SDK packet
// routines underneath, packets linked into the frame's ordering tables.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kFreePacket = 0x800CE6CCu, kPacketArea = 0x800CEF8Cu, kState = 0x800DB090u;
constexpr uint32_t kHeaderA = 0x8010E9C8u, kHeaderB = 0x8010E9F0u, kBaseA = 0x800ED504u, kBaseB = 0x800CE788u;

struct BuilderBenchMachine : Tamarind::bench::BiosBenchMachine {
    BuilderBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        set_word(kHeaderA, 14);
        set_word(kHeaderA + 4, kBaseA);
        set_word(kHeaderB, 8);
        set_word(kHeaderB + 4, kBaseB);
        set_word(0x800CE644u, 0);
        ram[kState + 0x39 - 0x80000000u] = 4;
        for (uint32_t i = 0; i < 4; ++i) {
            ram[kState + 0x1C54 + i - 0x80000000u] = static_cast<uint8_t>(i);
            const uint16_t v = static_cast<uint16_t>(60000 + i);
            std::memcpy(ram + (kState + 0x1C60 + 2 * i - 0x80000000u), &v, 2);
        }
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }
    // The entries the screen links into, cleared again as the frame loop
    // clears them.
    void start_frame() {
        set_word(kFreePacket, kPacketArea);
        for (uint32_t e : {0u, 1u}) set_word(kBaseA + 4 * e, e ? (kBaseA & 0xFFFFFFu) : 0x00FFFFFFu);
        set_word(kBaseA + 8, (kBaseA + 4) & 0xFFFFFFu);
        for (uint32_t e : {1u, 2u, 255u}) set_word(kBaseB + 4 * e, (kBaseB + 4 * (e - 1)) & 0xFFFFFFu);
    }
    void four_panel_frame() {
        start_frame();
        call(0x800471FCu, kState);
        for (uint32_t i = 0; i < 4; ++i) {
            uint16_t v;
            std::memcpy(&v, ram + (kState + 0x1C60 + 2 * i - 0x80000000u), 2);
            call(0x80046A18u, 0x3E + 0x41 * i, 0xC8, v);
        }
        call(0x80047498u, kState);
    }
};

void BM_FourPanelScreenFrame(benchmark::State& state) {
    BuilderBenchMachine m;
    for (auto _ : state) m.four_panel_frame();
    uint32_t built;
    std::memcpy(&built, ram + (kFreePacket - 0x80000000u), 4);
    // Backdrop 36 + 2 heading quads + 4 panels, 4 x (symbol, five digits,
    // a separator), 8 markers.
    if (built - kPacketArea != 36 + 80 + 144 + 4 * 7 * 40 + 8 * 40) state.SkipWithError("the screen's packets");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FourPanelScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
