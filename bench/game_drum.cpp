// The drum screen's busiest frame: host time of one frame of the mode's
// driver in the spin (the slow case, drawing and stepping the drum of seven
// entries and moving it on over the free ones, the fixed sprites and the
// entry's label), with the backdrop the driver adds: the background effect
// (its dots are another subsystem's, stood in for by its black quad) and
// the translucent bar, the real builders and SDK packet routines
// underneath.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <unordered_map>

#include "bios_bench.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kFreePacket = 0x800CE6CCu, kPacketArea = 0x800CEF8Cu, kPlay = 0x800DB090u;
constexpr uint32_t kHeaderA = 0x8010E9C8u, kHeaderB = 0x8010E9F0u, kBaseA = 0x800ED504u, kBaseB = 0x800CE788u;
constexpr uint32_t kStateWord = 0x800CE634u, kSubState = 0x800CE63Cu, kEffect = 0x80055EB8u;

std::unordered_map<uint32_t, std::function<void(CPUState&)>> g_stubs;
int serve_stub(CPUState* c, uint32_t physical) {
    const auto it = g_stubs.find(physical);
    if (it == g_stubs.end()) return 0;
    it->second(*c);
    return 1;
}

struct DrumBenchMachine : Tamarind::bench::BiosBenchMachine {
    DrumBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        g_stubs.clear();
        psx_set_func_override_hook(serve_stub);
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        set_word(kHeaderA, 14);
        set_word(kHeaderA + 4, kBaseA);
        set_word(kHeaderB, 8);
        set_word(kHeaderB + 4, kBaseB);
        set_word(0x8010E9F4u, kBaseB);
        set_word(0x800CE644u, 0);
        // The spin's six cases; seven drum cells, two fixed sprites, labels.
        const uint32_t cases[6] = {0x8004DC74u, 0x8004DCC8u, 0x8004DD1Cu, 0x8004DD44u, 0x8004DD68u, 0x8004DDC0u};
        for (uint32_t k = 0; k < 6; ++k) set_word(0x80010BACu + 4 * k, cases[k]);
        for (uint32_t k = 0; k < 7; ++k) {
            set_word(0x80079D4Cu + 8 * k, 0x7A00001Cu);
            set_word(0x80079D50u + 8 * k, 0x3F7F8000u | (32 * k));
        }
        for (uint32_t k = 0; k < 9; ++k) {
            set_word(0x8007981Cu + 12 * k, 0x7A00001Cu);
            set_word(0x80079820u + 12 * k, 0x003000C0u);
            set_word(0x80079824u + 12 * k, 0x00102040u);
        }
        set_word(kStateWord, 2);
        set_word(kSubState, 2);
        set_word(kPlay + 0x48, 0x7FFFFFFFu);  // the slow case never ends
        set_word(kPlay + 0x4C, 0xFFFFFFF9u);
        ram[kPlay + 0x1C4E - 0x80000000u] = 0x12;
        g_stubs[kEffect & 0x1FFFFFFFu] = [this](CPUState& c) { effect_quad(c); };
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }
    ~DrumBenchMachine() { psx_set_func_override_hook(nullptr); }

    // The background effect's black quad into entry 255 of table B.
    void effect_quad(CPUState& c) {
        const uint32_t ra = c.gpr[PSX_REG_RA], sp = c.gpr[PSX_REG_SP];
        c.gpr[PSX_REG_SP] = sp - 24;
        set_word(sp - 8, 0);
        set_word(sp - 4, 0);
        for (int r : {PSX_REG_A0, PSX_REG_A1, PSX_REG_A2, PSX_REG_A3}) c.gpr[r] = 0;
        c.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&c, 0x80045508u, kSentinel);
        c.gpr[PSX_REG_SP] = sp;
        c.gpr[PSX_REG_RA] = ra;
    }
    // The entries the frame links into, cleared again as the frame loop
    // clears them.
    void start_frame() {
        set_word(kFreePacket, kPacketArea);
        set_word(kBaseA, 0x00FFFFFFu);
        set_word(kBaseB, 0x00FFFFFFu);
        for (uint32_t e : {1u, 254u, 255u}) set_word(kBaseB + 4 * e, (kBaseB + 4 * (e - 1)) & 0xFFFFFFu);
    }
    void spin_frame() {
        start_frame();
        call(0x8004D994u);
    }
};

void BM_DrumSpinFrame(benchmark::State& state) {
    DrumBenchMachine m;
    for (auto _ : state) m.spin_frame();
    if (DrumBenchMachine::word(kStateWord) != 2 || DrumBenchMachine::word(kSubState) != 2)
        state.SkipWithError("the spin left its case");
    const uint32_t built = DrumBenchMachine::word(kFreePacket) - kPacketArea;
    // At least the drum's rows (52 bytes each), three sprites, the quad, the bar.
    if (built < 3 * 52 + 3 * 40 + 36 + 40) state.SkipWithError("the frame's packets");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_DrumSpinFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
