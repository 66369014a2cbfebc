// The menu toolkit of the stage scene's screens: host time to render a text
// list (four header lines and seven item lines of the work area into the
// text page) and of one frame of an open menu (three panels, the strips of
// the text page and the highlight bar), the panel builder and the SDK
// packet routines underneath. The text-page routines are native stand-ins
// (the renderer counts its glyphs, the strip builds and links its
// segments), so the figures are the toolkit's and the dispatch's own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "bios_bench.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

constexpr uint32_t kFreePacket = 0x800CE6CCu, kPacketArea = 0x800CEF8Cu, kGameBlock = 0x800DB090u;
constexpr uint32_t kHeaderA = 0x8010E9C8u, kBaseA = 0x800ED504u, kWorkArea = 0x80170000u;
constexpr uint32_t kTextLists = 0x80051A60u, kDrawMenu = 0x80051B88u;

void set_half(uint32_t a, uint16_t v) { std::memcpy(ram + (a & 0x1FFFFEu), &v, 2); }
void set_byte(uint32_t a, uint8_t v) { ram[a & 0x1FFFFFu] = v; }
uint32_t get_word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}
void put_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
uint32_t string_length(uint32_t a) {
    uint32_t n = 0;
    while (n < 64 && ram[(a + n) & 0x1FFFFFu] != 0) ++n;
    return n;
}

std::unordered_map<uint32_t, std::function<void(CPUState&)>> g_stubs;
int serve_stub(CPUState* c, uint32_t physical) {
    const auto it = g_stubs.find(physical);
    if (it == g_stubs.end()) return 0;
    it->second(*c);
    return 1;
}

struct MenuBenchMachine : Tamarind::bench::BiosBenchMachine {
    uint64_t glyphs = 0;

    MenuBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        psx_game_tables_install(nullptr);
        g_stubs.clear();
        psx_set_func_override_hook(serve_stub);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        set_word(kHeaderA, 14);
        set_word(kHeaderA + 4, kBaseA);
        set_word(0x800CE644u, 0);
        const int16_t block[4][4] = {{0x1C, 0x0C, 0x124, 0x60}, {0x1C, 0x78, 0xBC, 0x6C}, {0xDC, 0x78, 0x64, 0x6C},
                                     {0x1C, 0x78, 0x124, 0x6C}};
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t k = 0; k < 4; ++k) set_half(0x80010A58u + 8 * r + 2 * k, static_cast<uint16_t>(block[r][k]));
        set_word(kWorkArea + 0x34, 0x100);
        set_word(kWorkArea + 0x38, 0x600);
        for (uint32_t e = 0; e < 8; ++e) {
            set_word(kWorkArea + 0x100 + 4 * e, 0x1000 + 0x40 * e);
            const std::string h = "HEADER LINE NUMBER " + std::to_string(e);
            std::memcpy(ram + ((kWorkArea + 0x1000 + 0x40 * e) & 0x1FFFFFu), h.c_str(), h.size() + 1);
            const std::string item = "ITEM " + std::to_string(e);
            std::memcpy(ram + ((kWorkArea + 0x600 + 15 * e) & 0x1FFFFFu), item.c_str(), item.size() + 1);
        }
        g_stubs[0x00018D84u] = [this](CPUState& c) { glyphs += string_length(c.gpr[PSX_REG_A0]); };
        g_stubs[0x00019398u] = [](CPUState& c) { c.gpr[PSX_REG_V0] = string_length(c.gpr[PSX_REG_A0]); };
        g_stubs[0x00019084u] = [](CPUState& c) {
            const uint32_t entry = get_word(0x8010E9CCu);
            for (uint32_t k = 0; k < (c.gpr[PSX_REG_A0] + 15) / 16; ++k) {
                const uint32_t p = get_word(kFreePacket);
                put_word(p, 9u << 24 | (get_word(entry) & 0xFFFFFFu));
                put_word(p + 4, 0x2C505050u);
                put_word(p + 8, c.gpr[PSX_REG_A2] << 16 | ((c.gpr[PSX_REG_A1] + 256 * k) & 0xFFFFu));
                put_word(entry, p & 0xFFFFFFu);
                put_word(kFreePacket, p + 40);
            }
        };
        g_stubs[0x00024ECCu] = [](CPUState&) {};
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
    }
    ~MenuBenchMachine() {
        psx_set_func_override_hook(nullptr);
        g_stubs.clear();
    }
    void start_frame() {
        set_word(kFreePacket, kPacketArea);
        set_word(kBaseA, 0x00FFFFFFu);
        for (uint32_t e = 1; e < 3; ++e) set_word(kBaseA + 4 * e, (kBaseA + 4 * (e - 1)) & 0xFFFFFFu);
    }
};

void BM_MenuTextListRender(benchmark::State& state) {
    MenuBenchMachine m;
    for (auto _ : state) m.call(kTextLists, 0, 4, 0, 7);
    if (m.glyphs != static_cast<uint64_t>(state.iterations()) * (4 * 20 + 7 * 6)) state.SkipWithError("the list's glyphs");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_MenuTextListRender)->Unit(benchmark::kMicrosecond);

void BM_OpenMenuFrame(benchmark::State& state) {
    MenuBenchMachine m;
    m.call(kTextLists, 0, 4, 0, 7);
    set_byte(kGameBlock + 0x1CE4, 3);
    for (auto _ : state) {
        m.start_frame();
        m.call(kDrawMenu, kGameBlock);
    }
    // Three panels, four two-segment header strips, seven items, the number
    // line and the bar.
    if (get_word(kFreePacket) - kPacketArea != 3 * 24 + (8 + 7 + 1) * 40 + 16) state.SkipWithError("the menu's packets");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_OpenMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
