// The translated console-SDK routines of the game on their hot loops:
// ordering-table entries cleared per second (the forward clear in software,
// the reverse clear through the library, and the clear by DMA channel 6
// itself), graphics requests per second through the issue operation (run at
// once, and through the queue), and movie frames expanded per second
// (versions 2 and 3, a 320 x 240 frame of 300 macroblocks made by the tests'
// encoder). The interpreter runs the forward clear's loop as
// assembled guest code and a version-2 expander compiled from C with the
// same algorithm over the same tables; without the cross tools those
// benchmarks report an error.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bios_bench.h"
#include "generated/game/sdk/vlc_codec.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

namespace vlc = Tamarind::test::vlc;

constexpr uint32_t kSentinel = 0x80FF0000u, kCode = 0x80020000u;
// Routines the graphics library calls that are not translated here: the
// vertical-blank count and the completion setter of the interrupt service
// (a stand-in address in its table) answer 0 at once.
constexpr uint32_t kVblankCount = 0x80069220u, kCompletionSetter = 0x80FE0010u, kIrqTable = 0x801E1000u;
constexpr uint32_t kOt = 0x80140000u, kFrame = 0x80160000u, kOut = 0x80170000u;
constexpr uint32_t kOtEntries = 4096;

void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}
void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + (a & 0x1FFFFEu), &v, 2); }
uint16_t half(uint32_t a) {
    uint16_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFEu), 2);
    return v;
}

void put_table(uint32_t at, const std::vector<vlc::Entry>& t) {
    for (const vlc::Entry& e : t) {
        for (uint16_t h : {e.bits, e.c1, e.c2, e.c3}) {
            set_half(at, h);
            at += 2;
        }
    }
}

// 300 macroblocks of six blocks, each with up to a dozen codes of the code
// set and now and then an escaped one.
vlc::Frame movie_frame(uint16_t version) {
    vlc::Frame f;
    f.version = version;
    uint32_t seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int b = 0; b < 300 * 6; ++b) {
        vlc::Block block{version == 3 ? static_cast<int>(next() % 9) - 4 : static_cast<int>(next() % 0x1FF), {}};
        const int n = static_cast<int>(next() % 13);
        for (int i = 0; i < n; ++i) {
            const vlc::Code& c = vlc::ac_codes()[next() % vlc::ac_codes().size()];
            const bool special = c.value == vlc::kEob || c.value == vlc::kEscape;
            block.ac.push_back(special ? static_cast<uint16_t>(0x4000u + next() % 0x100) : c.value);
        }
        f.blocks.push_back(block);
    }
    return f;
}

int answer_zero(CPUState* c, uint32_t physical) {
    if (physical != (kVblankCount & 0x1FFFFFFFu) && physical != (kCompletionSetter & 0x1FFFFFFFu)) return 0;
    c->gpr[PSX_REG_V0] = 0;
    return 1;
}

// The game's data the routines read, a registered text image (the
// dispatcher uses the translations while it is intact), the graphics
// library's driver-table slot of the ordering-table clear and the port and
// register address words of the GPU and DMA, and the interrupt service's
// mask register and table.
struct GameBenchMachine : Tamarind::bench::BiosBenchMachine {
    GameBenchMachine() {
        psx_set_func_override_hook(answer_zero);
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        put_table(vlc::kAcTable, vlc::ac_table());
        put_table(vlc::kAcLongTable, vlc::ac_long_table());
        put_table(vlc::kDcLumaTable, vlc::dc_table(vlc::dc_luma_codes()));
        put_table(vlc::kDcChromaTable, vlc::dc_table(vlc::dc_chroma_codes()));
        set_word(0x80084508u, 0x00FFFFFFu);  // no output limit
        set_word(0x80096560u, 0x80096520u);   // driver table: slot +0x2C the fill
        set_word(0x80096520u + 0x2C, 0x8005B010u);
        const uint32_t ports[9] = {0x1F801810u, 0x1F801814u, 0x1F8010A0u, 0x1F8010A4u, 0x1F8010A8u,
                                   0x1F8010E0u, 0x1F8010E4u, 0x1F8010E8u, 0x1F8010F0u};
        for (uint32_t i = 0; i < 9; ++i) set_word(0x80096638u + 4 * i, ports[i]);
        set_word(0x8009D1ECu, kIrqTable);
        set_word(kIrqTable + 4, kCompletionSetter);
        set_word(0x8009D1F4u, 0x1F801074u);
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }
    ~GameBenchMachine() { psx_set_func_override_hook(nullptr); }
    uint32_t call(uint32_t target, uint32_t a0, uint32_t a1, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, target, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
    uint32_t interpret(uint32_t a0, uint32_t a1) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        Tamarind::bench::interpret_until(ctx, kCode, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
    void load(const std::vector<uint32_t>& words) {
        for (size_t i = 0; i < words.size(); ++i) set_word(kCode + 4 * static_cast<uint32_t>(i), words[i]);
        dirty_ram_span_set(0, 0x200000);
    }
    void put_frame(const vlc::Frame& f) {
        uint32_t a = kFrame;
        for (uint16_t h : vlc::encode(f)) {
            set_half(a, h);
            a += 2;
        }
    }
    bool output_is(const vlc::Frame& f) {
        const std::vector<uint16_t> want = vlc::expected(f);
        for (size_t i = 0; i < want.size(); ++i)
            if (half(kOut + 2 * static_cast<uint32_t>(i)) != want[i]) return false;
        return true;
    }
};

bool forward_table_ok() {
    for (uint32_t i = 0; i + 1 < kOtEntries; ++i)
        if (word(kOt + 4 * i) != ((kOt + 4 * i + 4) & 0xFFFFFFu)) return false;
    return word(kOt + 4 * (kOtEntries - 1)) == 0x00096624u;
}

void BM_OrderingTableClearTranslated(benchmark::State& state) {
    GameBenchMachine m;
    for (auto _ : state) benchmark::DoNotOptimize(m.call(0x8005A0A4u, kOt, kOtEntries));
    if (!forward_table_ok()) state.SkipWithError("wrong table");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kOtEntries));
}
BENCHMARK(BM_OrderingTableClearTranslated);

// The forward clear's loop as the guest runs it: the length byte cleared,
// the link of each entry to the next, the last to the end packet.
void BM_OrderingTableClearInterpreted(benchmark::State& state) {
    const std::vector<uint32_t> code = Tamarind::bench::assemble(
        "move $v0, $a0\n addiu $a1, $a1, -1\n lui $t1, 0xFF00\n lui $t2, 0x00FF\n ori $t2, $t2, 0xFFFF\n"
        "1: beqz $a1, 2f\n nop\n sb $zero, 3($v0)\n lw $t0, 0($v0)\n addiu $t3, $v0, 4\n and $t0, $t0, $t1\n"
        " and $t3, $t3, $t2\n or $t0, $t0, $t3\n sw $t0, 0($v0)\n addiu $a1, $a1, -1\n b 1b\n addiu $v0, $v0, 4\n"
        "2: lui $t0, 0x0009\n ori $t0, $t0, 0x6624\n jr $ra\n sw $t0, 0($v0)\n");
    if (code.size() < 20) {
        state.SkipWithError("the mipsel cross assembler is missing or failed");
        return;
    }
    GameBenchMachine m;
    m.load(code);
    for (auto _ : state) m.interpret(kOt, kOtEntries);
    dirty_ram_span_set(0, 0);
    if (!forward_table_ok()) state.SkipWithError("wrong table");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kOtEntries));
}
BENCHMARK(BM_OrderingTableClearInterpreted);

// The reverse clear: the driver's DMA fill, then entry 0 to the end packet.
void BM_OrderingTableReverseClearTranslated(benchmark::State& state) {
    GameBenchMachine m;
    for (auto _ : state) benchmark::DoNotOptimize(m.call(0x8005A15Cu, kOt, kOtEntries));
    if (word(kOt) != 0x00096624u || word(kOt + 4) != (kOt & 0xFFFFFFu)) state.SkipWithError("wrong table");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kOtEntries));
}
BENCHMARK(BM_OrderingTableReverseClearTranslated);

// The clear by DMA channel 6 itself (the driver's table operation), under
// its time-out guard.
void BM_OrderingTableClearByDmaChannel6(benchmark::State& state) {
    GameBenchMachine m;
    for (auto _ : state) benchmark::DoNotOptimize(m.call(0x8005B010u, kOt, kOtEntries));
    if (m.ctx.gpr[PSX_REG_V0] != kOtEntries || word(kOt) != 0x00FFFFFFu ||
        word(kOt + 4 * (kOtEntries - 1)) != ((kOt + 4 * (kOtEntries - 2)) & 0xFFFFFFu))
        state.SkipWithError("wrong table");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kOtEntries));
}
BENCHMARK(BM_OrderingTableClearByDmaChannel6);

// Graphics requests through the issue operation, each with an 8-byte
// parameter and the status read as its executor: on an idle GPU with an
// empty queue it runs at once; with a drawing-complete callback installed
// (the status read again) every request goes through the queue, is run by
// the executor's kick and followed by the callback.
void requests(benchmark::State& state, bool queued) {
    GameBenchMachine m;
    constexpr uint32_t kStatusRead = 0x8005AFF8u, kRect = 0x80140000u;
    m.call(0x8005BF44u, 0, 0);  // the GPU reset: queue empty, GPU DMA channel enabled
    set_word(0x80096568u, 0x00000103u);  // GPU type 3, queue mode 1
    set_word(0x80096574u, queued ? kStatusRead : 0);
    set_word(kRect, 0x00100010u);
    set_word(kRect + 4, 0x00100010u);
    uint32_t worst = 0;
    for (auto _ : state) worst |= m.call(0x8005B93Cu, kStatusRead, kRect, 8, 0);
    if (worst != 0 || word(0x8009666Cu) != word(0x80096670u)) state.SkipWithError("a request stayed queued");
    if (queued && word(0x8009666Cu) != static_cast<uint32_t>(state.iterations() & 0x3F))
        state.SkipWithError("the queue was not used");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
void BM_GpuRequestsAtOnce(benchmark::State& state) { requests(state, false); }
BENCHMARK(BM_GpuRequestsAtOnce);
void BM_GpuRequestsQueued(benchmark::State& state) { requests(state, true); }
BENCHMARK(BM_GpuRequestsQueued);

void frames_translated(benchmark::State& state, uint16_t version, uint32_t routine) {
    GameBenchMachine m;
    const vlc::Frame f = movie_frame(version);
    m.put_frame(f);
    for (auto _ : state) benchmark::DoNotOptimize(m.call(routine, kFrame, kOut));
    if (m.ctx.gpr[PSX_REG_V0] != 0 || !m.output_is(f)) state.SkipWithError("wrong output");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["blocks_per_frame"] = static_cast<double>(f.blocks.size());
}

void BM_MovieFrameV2Translated(benchmark::State& state) { frames_translated(state, 2, 0x80058F2Cu); }
BENCHMARK(BM_MovieFrameV2Translated);
void BM_MovieFrameV3Translated(benchmark::State& state) { frames_translated(state, 3, 0x80059260u); }
BENCHMARK(BM_MovieFrameV3Translated);

// The version-2 expander's algorithm in C over the same tables (no output
// limit): one look-up of 13 bits, the long table, escapes, 16-bit refills.
const char kGuestExpander[] = R"(
#pragma GCC optimize("no-tree-loop-distribute-patterns")
typedef unsigned int u32;
typedef unsigned short u16;
int guest_entry(const u16* src, u16* out) {
    const u16* ac = (const u16*)0x80085520u;
    const u16* lng = (const u16*)0x80095520u;
    out[0] = src[0];
    out[1] = src[1];
    u32 scale = (u32)src[2] << 10;
    if (src[3] != 1 && src[3] != 2) return -1;
    const u16* s = src + 6;
    u32 w = ((u32)src[4] << 16) | src[5];
    u32 buf = w << 10, cnt = 10;
    out += 2;
    *out++ = (u16)(scale | (w >> 22));
#define TAKE(n) do { buf <<= (n); cnt += (n); if (cnt & 16) { cnt &= 15; buf |= (u32)*s++ << cnt; } } while (0)
    for (;;) {
        const u16* e = ac + (buf >> 19) * 4;
        if (e[1] == 0) { e = lng + (buf >> 15) * 4; TAKE(8); }
        TAKE(e[0]);
        for (int i = 1; i <= 3; ++i) {
            u32 c = e[i];
            if (i > 1 && c == 0) break;
            if (c == 0x7C1Fu) { *out++ = (u16)(buf >> 16); buf <<= 16; buf |= (u32)*s++ << cnt; break; }
            *out++ = (u16)c;
            if (c == 0xFE00u) {
                u32 dc = buf >> 22;
                if (dc == 0x1FFu) {
                    for (int k = 0; k < 64; ++k) *out++ = 0xFE00u;
                    return 0;
                }
                TAKE(10);
                *out++ = (u16)(scale | dc);
                break;
            }
        }
    }
}
)";

void BM_MovieFrameV2Interpreted(benchmark::State& state) {
    const std::vector<uint32_t> code = Tamarind::bench::compile_c(kGuestExpander, kCode);
    if (code.empty()) {
        state.SkipWithError("the mipsel cross compiler is missing or failed");
        return;
    }
    GameBenchMachine m;
    m.load(code);
    const vlc::Frame f = movie_frame(2);
    m.put_frame(f);
    uint32_t result = 1;
    for (auto _ : state) result = m.interpret(kFrame, kOut);
    dirty_ram_span_set(0, 0);
    if (result != 0 || !m.output_is(f)) state.SkipWithError("wrong output");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MovieFrameV2Interpreted);

}  // namespace
