// The game's main loop and image unpacker, translated: the host time of one
// frame of main's own blocks (every callee a stand-in that returns at once
// through the dispatcher's override hook, 16 frames a run from main's entry)
// and the unpacker's output bytes per second on a stream of window copies
// and on one of literals.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bios_bench.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

extern "C" void func_80013FB8(CPUState*);

namespace {

constexpr uint32_t kSentinel = 0x80FF0000u;
constexpr int kFrames = 16;

int g_frame = 0;

// Every callee of main returns at once; the last call of a frame ends the
// run after kFrames frames, leaving main as if it returned.
int stand_in(CPUState* ctx, uint32_t physical) {
    const uint32_t a = physical | 0x80000000u;
    const bool main_or_own = a >= 0x80011A0Cu && a < 0x80011CA8u;
    if (main_or_own) return 0;
    if (a == 0x80013798u && ++g_frame == kFrames) {
        ctx->gpr[PSX_REG_RA] = kSentinel;
        ctx->gpr[PSX_REG_SP] += 32;
    }
    return 1;
}

struct MainBenchMachine : Tamarind::bench::BiosBenchMachine {
    MainBenchMachine() {
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        set_word(0x80078E18u, 0x80FE1000u);  // the handler table's two entries
        set_word(0x80078E1Cu, 0x80FE1010u);
        set_word(0x800CE77Cu, 0xFFFFFFFFu);  // no deferred sound request
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        psx_set_func_override_hook(stand_in);
    }
    ~MainBenchMachine() { psx_set_func_override_hook(nullptr); }
    static void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
};

void BM_MainFrameCalleesStubbed(benchmark::State& state) {
    MainBenchMachine m;
    for (auto _ : state) {
        g_frame = 0;
        m.ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&m.ctx, 0x80011A0Cu, kSentinel);
    }
    if (g_frame != kFrames) state.SkipWithError("main did not turn its frames");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
    state.counters["ns_per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_MainFrameCalleesStubbed);

constexpr uint32_t kStream = 0x80080000u, kOut = 0x80100000u;

void unpack(benchmark::State& state, const std::vector<uint8_t>& payload) {
    Tamarind::bench::BiosBenchMachine m;
    std::vector<uint8_t> s = {uint8_t(payload.size()), uint8_t(payload.size() >> 8), uint8_t(payload.size() >> 16), 0};
    s.insert(s.end(), payload.begin(), payload.end());
    std::memcpy(ram + (kStream & 0x1FFFFFu), s.data(), s.size());
    uint64_t bytes = 0;
    for (auto _ : state) {
        m.ctx.pc = 0;
        m.ctx.gpr[PSX_REG_A0] = kStream;
        m.ctx.gpr[PSX_REG_A1] = kOut;
        m.ctx.gpr[PSX_REG_RA] = kSentinel;
        func_80013FB8(&m.ctx);
        bytes += m.ctx.gpr[PSX_REG_A1] - kOut;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// 512 groups of eight 34-byte window copies: about 139 KiB out.
void BM_UnpackWindowCopies(benchmark::State& state) {
    std::vector<uint8_t> p;
    for (int g = 0; g < 512; ++g) {
        p.push_back(0xFF);
        for (int i = 0; i < 8; ++i) {
            p.push_back(static_cast<uint8_t>(0x7C | ((g + i) & 3)));
            p.push_back(static_cast<uint8_t>(g * 8 + i));
        }
    }
    unpack(state, p);
}
BENCHMARK(BM_UnpackWindowCopies);

// 64 KiB of literals in groups of eight.
void BM_UnpackLiterals(benchmark::State& state) {
    std::vector<uint8_t> p;
    for (int g = 0; g < 8192; ++g) {
        p.push_back(0);
        for (int i = 0; i < 8; ++i) p.push_back(static_cast<uint8_t>(g * 8 + i));
    }
    unpack(state, p);
}
BENCHMARK(BM_UnpackLiterals);

}  // namespace
