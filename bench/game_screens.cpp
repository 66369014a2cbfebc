// The screens' translated routines on their busiest frames: host time of one
// movie pass (a 320 x 240 frame fetched from the stream reader's stand-in,
// expanded into run-length codes, decoded by the movie decoder and put into
// VRAM in twenty slices by the slice callback, which each decoder output's
// completion runs through the kernel's interrupt handler chain, as the
// playback sequence's frame-done wait sees them) and of one frame of four
// loading tasks (the task pass switching to each task's kernel thread,
// which makes its pass over the four slots and switches back); and of one
// 32-character string in the text font (a quad built and linked per
// character through the SDK's primitive setters), and of a frame of the
// settings menu.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "bios_bench.h"
#include "generated/game/sdk/vlc_codec.h"
#include "runtime/boot/boot_services.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/validity/dirty_ram.h"

namespace {

namespace vlc = Tamarind::test::vlc;

constexpr uint32_t kRecord = 0x80148000u, kFilm = 0x80150000u, kHeader = 0x80148048u;
constexpr uint32_t kIrqTable = 0x801E1000u, kCompletionSet = 0x80FE0010u, kIrqReset = 0x80FE0020u;
constexpr uint32_t kDriverStatus = 0x80FE0030u, kTracePrint = 0x80FE0000u, kAcknowledge = 0x80FE4020u;
constexpr uint32_t kChainNode = 0x801E4000u, kMainResume = 0x80FE2000u, kTaskRecords = 0x801D0000u;
constexpr uint32_t kDicr = 0x1F8010F4u;

using Machine = Tamarind::bench::BiosBenchMachine;
void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + (a & 0x1FFFFEu), &v, 2); }
void set_byte(uint32_t a, uint8_t v) { ram[a & 0x1FFFFFu] = v; }

// Native stand-ins by guest address, served through the override hook.
std::unordered_map<uint32_t, std::function<void(CPUState&)>> g_stubs;
int serve_stub(CPUState* c, uint32_t physical) {
    const auto it = g_stubs.find(physical);
    if (it == g_stubs.end()) return 0;
    it->second(*c);
    return 1;
}
void stub(uint32_t address, std::function<void(CPUState&)> fn) { g_stubs[address & 0x1FFFFFFFu] = std::move(fn); }

// The native kernel with its threads and handler chains, the game's text
// registered as the image the translations stand for, and the stand-ins'
// hook.
struct ScreenBenchMachine : Tamarind::bench::BiosBenchMachine {
    ScreenBenchMachine() {
        PsxDiscSystemConfig system;
        system.tcb_count = 8;  // the main thread and a task thread each for four tasks
        psx_native_kernel_install(system);
        psx_bios_hle_configure_native();
        g_stubs.clear();
        psx_set_func_override_hook(serve_stub);
        psx_game_tables_install(nullptr);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }
    ~ScreenBenchMachine() {
        psx_set_func_override_hook(nullptr);
        g_stubs.clear();
    }
    void register_text() {
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }
};

// The movie's machine: the graphics library on the machine's GPU, the movie
// decoder's words and tables, the frame expander's tables, a frame of 300
// colour macroblocks in the reader's stand-in, and the slice callback on
// the decoder output's completion.
struct MovieBenchMachine : ScreenBenchMachine {
    int completions = 0;

    MovieBenchMachine() {
        gr_set_backend(0);
        sw_renderer_set_scale(1);
        gpu_reset_state(1);
        const uint32_t slots[16] = {0, 0, 0x8005B93Cu, 0x8005B0F8u, 0x8005B808u, 0x8005B84Cu, 0x8005B89Cu,
                                    0x8005B56Cu, 0x8005B318u, 0, 0x8005B834u, 0x8005B010u, 0, 0x8005BF44u,
                                    kDriverStatus, 0x8005C080u};
        for (uint32_t i = 0; i < 16; ++i) set_word(0x80096520u + 4 * i, slots[i]);
        set_word(0x80096560u, 0x80096520u);
        set_word(0x80096564u, kTracePrint);
        const uint32_t ports[9] = {0x1F801810u, 0x1F801814u, 0x1F8010A0u, 0x1F8010A4u, 0x1F8010A8u,
                                   0x1F8010E0u, 0x1F8010E4u, 0x1F8010E8u, 0x1F8010F0u};
        for (uint32_t i = 0; i < 9; ++i) set_word(0x80096638u + 4 * i, ports[i]);
        for (uint32_t t = 0; t < 5; ++t) {
            set_half(0x800965E8u + 4 * t, 1024);
            set_half(0x800965FCu + 4 * t, t == 1 || t == 2 ? 1024 : 512);
        }
        set_word(0x80096610u, 0x04FFFFFFu);
        set_word(0x80096614u, 0x80000000u);
        set_word(0x80096624u, 0x00FFFFFFu);
        set_word(0x8009D1ECu, kIrqTable);
        set_word(kIrqTable + 0x04, kCompletionSet);
        set_word(kIrqTable + 0x0C, kIrqReset);
        set_word(0x8009D1F4u, 0x1F801074u);
        for (uint32_t a : {kTracePrint, kCompletionSet, kIrqReset, kDriverStatus, 0x80069220u})
            stub(a, [](CPUState& c) { c.gpr[PSX_REG_V0] = 0; });
        // The decoder driver's registers, tables and the expander's tables.
        const uint32_t regs[6] = {0x1F801080u, 0x1F801084u, 0x1F801088u, 0x1F801090u, 0x1F801094u, 0x1F801098u};
        for (uint32_t i = 0; i < 6; ++i) set_word(0x800844CCu + 4 * i, regs[i]);
        set_word(0x800844FCu, 0x1F801820u);
        set_word(0x80084500u, 0x1F801824u);
        set_word(0x80084504u, 0x1F8010F0u);
        set_word(0x800843C4u, 0x40000001u);
        for (uint32_t i = 0; i < 128; ++i) set_byte(0x800843C8u + i, static_cast<uint8_t>(i % 64 == 0 ? 2 : 4));
        set_word(0x80084448u, 0x60000000u);
        for (uint32_t k = 0; k < 8; ++k)
            for (uint32_t n = 0; n < 8; ++n) {
                const double c = (k == 0 ? std::sqrt(0.5) : 1.0) * std::cos((2.0 * n + 1.0) * k * 3.14159265358979 / 16.0);
                set_half(0x8008444Cu + 2 * (8 * k + n), static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767.0 * c))));
            }
        put_table(vlc::kAcTable, vlc::ac_table());
        put_table(vlc::kAcLongTable, vlc::ac_long_table());
        put_table(vlc::kDcLumaTable, vlc::dc_table(vlc::dc_luma_codes()));
        put_table(vlc::kDcChromaTable, vlc::dc_table(vlc::dc_chroma_codes()));
        set_word(0x80084508u, 0x00FFFFFFu);
        register_text();
        call(0x80059850u, 0);  // the library's reset
        // A frame of 20 x 15 macroblocks (column by column) with a few codes
        // each, and the reader's stand-in handing it out.
        vlc::Frame f;
        f.version = 2;
        f.scale = 1;
        for (int b = 0; b < 300 * 6; ++b) f.blocks.push_back({(b * 37) % 200 - 100, {0x0001, 0x0C01, 0x0002}});
        f.head0 = static_cast<uint16_t>((vlc::expected(f).size() - 2) / 2 / 32 * 32);
        const std::vector<uint16_t> data = vlc::encode(f);
        for (size_t i = 0; i < data.size(); ++i) set_half(kFilm + 2 * static_cast<uint32_t>(i), data[i]);
        set_half(kHeader + 16, 320);
        set_half(kHeader + 18, 240);
        set_word(kHeader + 20, word(kFilm));
        set_word(kHeader + 24, word(kFilm + 4));
        stub(0x800684C8u, [](CPUState& c) {
            Machine::set_word(c.gpr[PSX_REG_A0], kFilm);
            Machine::set_word(c.gpr[PSX_REG_A1], kHeader);
            c.gpr[PSX_REG_V0] = 0;
        });
        stub(0x800685F4u, [](CPUState&) {});
        // The record, its rectangles at (0, 0) and (0, 240), the slice
        // callback installed for the decoder output.
        set_word(0x8009DE6Cu, kRecord);
        set_word(0x801FFF00u + 16, 240);
        call(0x800230DCu, kRecord + 4, 0, 0, 0);
        call(0x80058788u, 0);
        call(0x800589B8u, 0x80023160u);
        psx_write_word(kDicr, 0x00820000u);
        psx_write_word(0x1F801074u, psx_read_word(0x1F801074u) | 8u);
        set_word(0xB018u, 0);
        set_word(kChainNode, 0);
        set_word(kChainNode + 4, 0x80023160u);
        set_word(kChainNode + 8, kAcknowledge);
        ctx.gpr[PSX_REG_A0] = 0;
        ctx.gpr[PSX_REG_A1] = kChainNode;
        psx_native_bios_service(&ctx, 0xC0, 0x02);
        stub(kAcknowledge, [this](CPUState& c) {
            c.gpr[PSX_REG_V0] = 0;
            const uint32_t dicr = psx_read_word(kDicr);
            if (!(dicr & 0x02000000u)) return;
            psx_write_word(kDicr, (dicr & 0x00FF0000u) | 0x02000000u);
            psx_write_word(0x1F801070u, ~8u);
            ++completions;
            c.gpr[PSX_REG_V0] = 1;
        });
        ctx.cop0[PSX_COP0_SR] |= 0x401u;
    }
    static void put_table(uint32_t at, const std::vector<vlc::Entry>& t) {
        for (const vlc::Entry& e : t)
            for (uint16_t h : {e.bits, e.c1, e.c2, e.c3}) {
                set_half(at, h);
                at += 2;
            }
    }
    // One pass: fetch and decode, the decoder started on the frame and its
    // first slice, the wait while the callback puts up the other slices.
    void pass() {
        call(0x800233D8u, kRecord + 4);
        call(0x800588B8u, word(kRecord + 4 + 4 * word(kRecord + 0xC)), 1);
        call(0x80058934u, word(kRecord + 0x10), 24 * 240 / 2);
        call(0x80023460u, kRecord + 4);
    }
};

void BM_MoviePassOfTwentySlices(benchmark::State& state) {
    MovieBenchMachine m;
    const uint64_t start = psx_cycle_count;
    for (auto _ : state) m.pass();
    state.counters["guest_cycles_per_pass"] =
        static_cast<double>(psx_cycle_count - start) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
    if (m.completions != 20 * static_cast<int>(state.iterations()))
        state.SkipWithError("a pass did not put up its twenty slices");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MoviePassOfTwentySlices)->Unit(benchmark::kMicrosecond);

// Four character data tasks that never end (slot 2 has no type): each turn
// is a pass over the four slots and a switch back to the main thread.
struct TaskBenchMachine : ScreenBenchMachine {
    TaskBenchMachine() {
        register_text();
        stub(kMainResume, [](CPUState& c) {
            psx_scheduler_set_return_tcb(0);
            c.gpr[PSX_REG_RA] = 0;
        });
        for (uint32_t i = 0; i < 4; ++i) {
            set_byte(0x800DCB79u + 24 * i, i == 2 ? 0xFF : static_cast<uint8_t>(i));
            set_byte(0x800DCD5Du + i, static_cast<uint8_t>(i));
        }
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t r = kTaskRecords + 0x424u * k;
            ctx.gpr[PSX_REG_A0] = 0x80023C54u;
            ctx.gpr[PSX_REG_A1] = r + 0x420;
            ctx.gpr[PSX_REG_A2] = 0;
            psx_native_bios_service(&ctx, 0xB0, 0x0E);
            set_word(r, k < 3 ? r + 0x424u : 0);
            set_word(r + 8, ctx.gpr[PSX_REG_V0]);
            set_half(r + 0xC, static_cast<uint16_t>(k));
            set_word(r + 0x18, 0);
            set_half(0x800CE61Cu + 2 * k, 1);
        }
    }
    uint32_t tcb_of(uint32_t handle) const { return word(0x110) + PSX_TCB_SIZE * (handle & 0xFFFFu); }
    // The frame's task pass: each task run on its thread until it switches
    // back.
    void task_pass() {
        for (uint32_t r = kTaskRecords; r != 0; r = word(r)) {
            set_word(0x800CE614u, r);
            psx_save_context_to_tcb(&ctx, tcb_of(0xFF000000u), kMainResume);
            psx_sched_set_current_tcb(&ctx, tcb_of(word(r + 8)));
            ctx.pc = 0;
            psx_scheduler_run(&ctx);
        }
    }
};

void BM_FrameOfFourLoadingTasks(benchmark::State& state) {
    TaskBenchMachine m;
    for (auto _ : state) m.task_pass();
    bool waiting = true;
    for (uint32_t k = 0; k < 4; ++k) waiting &= m.word(kTaskRecords + 0x424u * k + 0x18) == 0xBu;
    if (!waiting) state.SkipWithError("the tasks did not make their passes");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FrameOfFourLoadingTasks);

// A 32-byte string of letters, digits, signs and katakana with their sound
// marks, drawn from a fresh packet area into table A each time.
struct TextBenchMachine : ScreenBenchMachine {
    static constexpr uint32_t kString = 0x80150000u, kPackets = 0x80170000u, kOtA = 0x80120000u;
    static constexpr uint32_t kPacketArea = 0x800DE494u;
    TextBenchMachine() {
        register_text();
        stub(0x8005ECE4u, [this](CPUState& c) { c.gpr[PSX_REG_V0] = word(kPacketArea); });
        stub(0x8005EDBCu, [this](CPUState& c) { set_word(kPacketArea, c.gpr[PSX_REG_A0]); });
        set_word(0x8010E9CCu, kOtA);
        set_word(0x800CE644u, 0);
        const char text[] = "RUCKUS 1997! PRESS START v@az\xB6\xDE\xB7";
        for (uint32_t k = 0; k < 32; ++k) set_byte(kString + k, static_cast<uint8_t>(text[k]));
        set_byte(kString + 32, 0);
    }
    void string() {
        set_word(kPacketArea, kPackets);
        set_word(kOtA, 0x00FFFFFFu);
        set_word(kOtA + 4, kOtA & 0xFFFFFFu);
        call(0x80024A94u, kString, 8, 8, 32);
    }
};

void BM_TextFontStringOf32(benchmark::State& state) {
    TextBenchMachine m;
    for (auto _ : state) m.string();
    if (m.word(TextBenchMachine::kPacketArea) != TextBenchMachine::kPackets + 40 * 28)
        state.SkipWithError("the string did not build its 28 characters");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TextFontStringOf32);

// A frame of the settings menu in its input state: the caption strip, the
// four players' pads through the controller map (player 1 moving right on
// row 0, the others on their own rows), then the drawing of the rows,
// cursors and 27 choices; the builders answer as stand-ins that count.
struct SettingsBenchMachine : ScreenBenchMachine {
    int built = 0;
    SettingsBenchMachine() {
        register_text();
        const uint32_t increase[5] = {0x800220ACu, 0x800220D4u, 0x800220E4u, 0x80022104u, 0x8002212Cu};
        const uint32_t decrease[5] = {0x8002217Cu, 0x800221A0u, 0x800221BCu, 0x800221DCu, 0x80022200u};
        for (uint32_t r = 0; r < 5; ++r) {
            set_word(0x800100F8u + 4 * r, increase[r]);
            set_word(0x80010110u + 4 * r, decrease[r]);
        }
        for (uint32_t t : {0x80019398u, 0x80018EBCu, 0x80024ECCu, 0x80055EB8u, 0x80045E2Cu, 0x80045618u, 0x80045F40u,
                           0x80046070u, 0x80045A94u})
            stub(t, [this](CPUState&) { ++built; });
        set_word(0x800CE5D8u, 0x80140000u);
        set_byte(0x80140001u, 0x41);
        set_word(0x800CE634u, 1);
        set_word(0x8010E9F4u, 0x80122000u);
        for (uint32_t i = 0; i < 4; ++i) set_word(0x800DB164u + 0x80 * i + 0x70, i == 0 ? 0 : 4);
    }
    void frame() {
        set_word(0x800CE53Cu, (built & 1) ? 0x2000u : 0x8000u);
        call(0x80021E64u);
    }
};

void BM_SettingsMenuFrame(benchmark::State& state) {
    SettingsBenchMachine m;
    for (auto _ : state) m.frame();
    if (m.built < 40 * static_cast<int>(state.iterations()))
        state.SkipWithError("the frame did not draw the menu");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SettingsMenuFrame);

}  // namespace
