// The stage pass and the status area on a frame of a four-character round:
// host time of the stage pass (the view matrix, the 121 floor vertices
// projected and 100 cells linked, sky, ground and the panorama band) plus
// the status area (its bands, four panels with their value bars and the
// timer), the SDK packet and geometry routines underneath.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bios_bench.h"
#include "psx_gte_ops.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kFreePacket = 0x800CE6CCu, kPacketArea = 0x800CEF8Cu;
constexpr uint32_t kHeaderA = 0x8010E9C8u, kHeaderB = 0x8010E9F0u, kBaseA = 0x800ED504u, kBaseB = 0x800CE788u;
constexpr uint32_t kViewMatrix = 0x8010EA18u, kSides = 0x800DCB64u;

struct StageBenchMachine : Tamarind::bench::BiosBenchMachine {
    StageBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        set_word(kHeaderA, 14);
        set_word(kHeaderA + 4, kBaseA);
        set_word(kHeaderB, 8);
        set_word(kHeaderB + 4, kBaseB);
        set_word(0x800CE644u, 0);
        set_word(0x800DB0E4u, 0);          // grid floor, sky and band
        set_word(0x800CE4CCu, 300);        // yaw
        ram[0x800DB0C9u - 0x80000000u] = 4;
        set_word(0x800DB0D8u, 2345);       // round timer
        // A view tilted 30 degrees down over the arena.
        const int16_t m[10] = {4096, 0, 0, 0, 3547, -2048, 0, 2048, 3547, 0};
        std::memcpy(ram + (kViewMatrix - 0x80000000u), m, sizeof m);
        set_word(kViewMatrix + 0x18, 3000);
        set_word(kViewMatrix + 0x1C, 9000);
        gte_write_ctrl(&ctx, 24, 256u << 16);
        gte_write_ctrl(&ctx, 25, 120u << 16);
        gte_write_ctrl(&ctx, 26, 260);
        for (uint32_t i = 0; i < 4; ++i) {
            // gauge_max, gauge_value, gauge_shown at +2, bar_scale and bar_value at +0xC.
            const int16_t side[8] = {0, 30, static_cast<int16_t>(10 + 5 * i), static_cast<int16_t>(12 + 5 * i), 0, 0,
                                     40, static_cast<int16_t>(20 + i)};
            std::memcpy(ram + (kSides + 24 * i - 0x80000000u), side, sizeof side);
            ram[kSides + 24 * i + 0x12 - 0x80000000u] = static_cast<uint8_t>(i == 3 ? 4 : i);
            ram[kSides + 24 * i + 0x13 - 0x80000000u] = 200;
        }
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        call(0x80053430u);  // the floor's layout
    }
    // Both tables cleared as the frame loop clears them.
    void start_frame() {
        set_word(kFreePacket, kPacketArea);
        set_word(kBaseA, 0x00FFFFFFu);
        for (uint32_t e = 1; e < 4; ++e) set_word(kBaseA + 4 * e, (kBaseA + 4 * (e - 1)) & 0xFFFFFFu);
        set_word(kBaseB, 0x00FFFFFFu);
        for (uint32_t e = 1; e < 256; ++e) set_word(kBaseB + 4 * e, (kBaseB + 4 * (e - 1)) & 0xFFFFFFu);
    }
    void frame() {
        start_frame();
        call(0x80055368u);
        call(0x80053B34u);
        // The panels' timers run down; keep them in their states.
        for (uint32_t i = 0; i < 4; ++i) ram[kSides + 24 * i + 0x13 - 0x80000000u] = 200;
    }
};

void BM_StagePassAndStatusAreaFrame(benchmark::State& state) {
    StageBenchMachine m;
    for (auto _ : state) m.frame();
    const uint32_t built = StageBenchMachine::word(kFreePacket) - kPacketArea;
    // Sky and ground 72, the band's strips, the bands 80, four panels with
    // their bars and the timer's eight quads: at least 6 packets a panel.
    if (built < 72 + 3 * 40 + 80 + 4 * (6 * 40 + 24) + 8 * 40) state.SkipWithError("the frame's packets");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_StagePassAndStatusAreaFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
