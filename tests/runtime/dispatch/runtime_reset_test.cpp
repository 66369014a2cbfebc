// psx_runtime_reset_all puts every global of the runtime library back: the
// bytes of each of its data symbols after a reset are the same whatever ran
// before. A global that no module reset covers shows up here by name as soon
// as the run below touches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "guest_machine.h"
#include "platform/process.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"

namespace {

using Tamarind::test::InterruptMachine;

struct DataSymbol {
    std::string name;
    const uint8_t* at;
    size_t size;
};

// "name type value size" lines of nm's portable format.
std::map<std::string, std::vector<std::vector<std::string>>> nm_symbols(const std::vector<std::string>& argv) {
    const auto r = Tamarind::platform::run_process(argv);
    EXPECT_TRUE(r.succeeded()) << Tamarind::platform::describe(r) << r.err;
    std::map<std::string, std::vector<std::vector<std::string>>> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream f(line);
        std::vector<std::string> w;
        for (std::string s; f >> s;) w.push_back(s);
        if (w.size() >= 2 && w[0].back() != ':') out[w[0]].push_back(w);
    }
    return out;
}

bool is_data(const std::string& type) { return type == "b" || type == "B" || type == "d" || type == "D"; }

// Every data symbol the runtime library defines once, located in this
// executable (position independent: placed by the address of one we know).
std::vector<DataSymbol> runtime_data() {
    const auto lib = nm_symbols({"nm", "-P", "--defined-only", TAMARIND_BINARY_DIR "/libruntime.a"});
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto exe = nm_symbols({"nm", "-P", "-S", "--defined-only", self});
    const auto anchor = exe.find("psx_cycle_count");
    if (anchor == exe.end()) return {};
    const uintptr_t base =
        reinterpret_cast<uintptr_t>(&psx_cycle_count) - std::stoull(anchor->second[0][2], nullptr, 16);
    std::vector<DataSymbol> out;
    for (const auto& [name, defs] : lib) {
        if (defs.size() != 1 || !is_data(defs[0][1])) continue;
        const auto e = exe.find(name);
        if (e == exe.end() || e->second.size() != 1 || e->second[0].size() < 4) continue;
        const uintptr_t value = std::stoull(e->second[0][2], nullptr, 16);
        const size_t size = std::stoull(e->second[0][3], nullptr, 16);
        out.push_back({name, reinterpret_cast<const uint8_t*>(base + value), size});
    }
    return out;
}

// Byte by byte and unchecked: under AddressSanitizer a symbol's size takes
// in the guard bytes after the variable, which a checked read refuses.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("address")))
#endif
std::vector<uint8_t> symbol_bytes(const DataSymbol& s) {
    std::vector<uint8_t> out(s.size);
    for (size_t i = 0; i < s.size; ++i) out[i] = static_cast<const volatile uint8_t*>(s.at)[i];
    return out;
}

std::vector<std::vector<uint8_t>> snapshot(const std::vector<DataSymbol>& syms) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& s : syms) out.push_back(symbol_bytes(s));
    return out;
}

class RuntimeReset : public InterruptMachine {};

TEST_F(RuntimeReset, PutsEveryRuntimeGlobalBack) {
    const std::vector<DataSymbol> syms = runtime_data();
    ASSERT_GT(syms.size(), 100u) << "the runtime's data symbols were not found";

    psx_runtime_reset_all();
    const auto before = snapshot(syms);

    // A run that touches most of the machine: the test program with timer
    // interrupts taken, I/O registers of every device, a DMA transfer.
    reset_machine();
    raise_after(100);
    ctx.gpr[PSX_REG_A0] = 200;
    ctx.gpr[PSX_REG_RA] = 0;
    psx_dispatch(&ctx, TP_MAIN);
    EXPECT_EQ(word(TP_HANDLER_COUNT), 1u);
    for (uint32_t a = 0x1F801040u; a < 0x1F801130u; a += 4) psx_read_word(0xA0000000u | a);
    psx_write_word(0x1F801074u, 0x7FFu);
    psx_write_word(0x1F8010F0u, 0x0FFFFFFFu);
    psx_write_word(0x1F8010E0u, 0x100u);
    psx_write_word(0x1F8010E4u, 16u);
    psx_write_word(0x1F8010E8u, 0x11000002u);
    psx_write_half(0x1F801D80u, 0x3FFFu);
    psx_write_word(0x1F801814u, 0x08000001u);
    psx_write_word(0x1F801824u, 0x80000000u);
    for (int i = 0; i < 2000; ++i) psx_cpu_charge(600);
    // Widescreen configured as a game and a match configure it.
    gpu_ws_configure(16, 9, 0x80010000u, 1, 2);
    const uint32_t values[2] = {1, 2}, sites[1] = {0x80012340u};
    gpu_ws_set_local_viewport_state_gate(0x80010000u, values, 2);
    gpu_ws_set_local_viewport_width_sites(sites, 1);
    gpu_ws_set_local_viewport_native_wide(1);
    gpu_ws_set_cull_guard_pixels(20);
    gpu_ws_set_cull_screen_x_sites(sites, 1);
    // The software renderer's wide surfaces, drawn into through a view.
    sw_wide_configure(480, 48);
    sw_wide_set_view(1, 4, 2, 2);
    sw_wide_set_target(320);

    psx_runtime_reset_all();
    const auto after = snapshot(syms);
    std::string kept;
    for (size_t i = 0; i < syms.size(); ++i) {
        if (before[i] != after[i]) kept += " " + syms[i].name;
    }
    EXPECT_EQ(kept, "") << "not put back by psx_runtime_reset_all";
}

// The large buffers are cleared only on their pages that hold something: a
// byte left at either end of a buffer or on either side of a page boundary
// is gone after the reset, as after clearing every byte.
TEST_F(RuntimeReset, ClearsBytesLeftOnAnyPageOfTheLargeBuffers) {
    struct Buffer {
        const char* name;
        void* at;
        size_t size;
    };
    const Buffer buffers[] = {
        {"ram", ram, sizeof ram},
        {"bios_rom", bios_rom, sizeof bios_rom},
        {"vram", vram, sizeof vram},
        {"g_irqctx_ring", g_irqctx_ring, sizeof g_irqctx_ring},
        {"imask_trace", imask_trace, sizeof imask_trace},
        {"g_callret_ring", g_callret_ring, sizeof g_callret_ring},
        {"g_dirty_ram_exec_pc_bitmap", g_dirty_ram_exec_pc_bitmap, sizeof g_dirty_ram_exec_pc_bitmap},
        {"g_dirty_ram_dispatch_pc_bitmap", g_dirty_ram_dispatch_pc_bitmap, sizeof g_dirty_ram_dispatch_pc_bitmap},
        {"g_dirty_ram_dispatch_seg_bitmap", g_dirty_ram_dispatch_seg_bitmap, sizeof g_dirty_ram_dispatch_seg_bitmap},
    };
    psx_runtime_reset_all();
    for (const Buffer& b : buffers) {
        auto* p = static_cast<uint8_t*>(b.at);
        // The first page boundary inside the buffer.
        const size_t boundary = 4096 - reinterpret_cast<uintptr_t>(p) % 4096;
        ASSERT_LT(boundary, b.size) << b.name;
        for (size_t at : {size_t{0}, boundary - 1, boundary, b.size / 2, b.size - 1}) p[at] = 0xA5;
    }
    psx_runtime_reset_all();
    for (const Buffer& b : buffers) {
        const auto* p = static_cast<const uint8_t*>(b.at);
        EXPECT_TRUE(std::all_of(p, p + b.size, [](uint8_t v) { return v == 0; })) << b.name;
    }
}

}  // namespace
