// The boot program headless: its whole start-up screen from the entry to
// its return on a disc (made by xorriso) whose root holds the boot file,
// reported in frames per second of host time; and its module player's tick
// on a four-channel module, in ticks per second. The GPU draws with the
// software rasteriser; no window is shown.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/generated/bios/boot_test_data.h"
#include "bios_bench.h"
#include "platform/process.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/gpu/gpu_render.h"
#include "runtime/gpu/sw_renderer.h"

namespace {

constexpr uint32_t kSentinel = 0x80FF0000u, kPrint = 0x80070400u, kCompare = 0x80070500u;

uint8_t* guest(uint32_t a) { return ram + (a & 0x1FFFFFu); }
uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, guest(a), 4);
    return v;
}

// Kernel services A0:3F (print: nothing) and A0:18 (compare) as stand-ins.
int kernel_services(CPUState* c, uint32_t physical) {
    if (physical == (kPrint & 0x1FFFFFFFu)) return 1;
    if (physical != (kCompare & 0x1FFFFFFFu)) return 0;
    c->gpr[PSX_REG_V0] = std::strncmp(reinterpret_cast<const char*>(guest(c->gpr[PSX_REG_A0])),
                                      reinterpret_cast<const char*>(guest(c->gpr[PSX_REG_A1])), c->gpr[PSX_REG_A2]) != 0;
    return 1;
}

// An ISO 9660 image with SYSTEM.CNF in its root.
struct BootDisc {
    std::filesystem::path dir, iso;
    BootDisc() {
        char tmpl[] = "/tmp/tamarind-bench-boot-XXXXXX";
        if (!mkdtemp(tmpl)) return;
        dir = tmpl;
        std::filesystem::create_directories(dir / "tree");
        std::ofstream(dir / "tree" / "SYSTEM.CNF") << "BOOT = cdrom:\\PSX.EXE;1\r\n";
        const std::filesystem::path out = dir / "boot.iso";
        if (Tamarind::platform::run_process({"xorriso", "-as", "mkisofs", "-o", out.string(), (dir / "tree").string()})
                .succeeded())
            iso = out;
    }
    ~BootDisc() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

struct BootMachine : Tamarind::bench::BiosBenchMachine {
    BootMachine() {
        for (uint32_t i = 0; i < 3; ++i) {
            set_word(0xA0 + 0x10 * i, 0x24080000u | (0x2A80u + 0x20u * i));
            set_word(0xA4 + 0x10 * i, 0x01000008u);
        }
        set_word(0x200 + 4 * 0x3F, kPrint);
        set_word(0x200 + 4 * 0x18, kCompare);
        psx_set_func_override_hook(kernel_services);
        psx_write_word(0x1F8010F0u, 0x0FEDCBA9u);
        gr_set_backend(0);
        sw_renderer_set_scale(1);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        ctx.cop0[PSX_COP0_SR] = 0x400u;
        Tamarind::test::boot::install_player_tables(ram, 0x4000u);
    }
    ~BootMachine() { psx_set_func_override_hook(nullptr); }
    // The image data the screen needs: the module, the boot-file names and
    // the disc check's jump tables (the figure stays empty).
    void boot_image() {
        const auto module = Tamarind::test::boot::demo_module();
        std::memcpy(guest(Tamarind::test::boot::kModule), module.data(), module.size());
        std::memcpy(guest(0x800434E8u), "PSX.EXE;1", 10);
        std::memcpy(guest(0x800434F4u), "SYSTEM.CNF;1", 13);
        Tamarind::test::boot::install_disc_check_tables(ram);
        set_word(0x80043D1Cu, 0x01000000u);
    }
    bool call(uint32_t target) {
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, target, kSentinel);
        return ctx.pc == kSentinel || ctx.pc == 0;
    }
};

void BM_BootProgramFramesHeadless(benchmark::State& state) {
    BootDisc disc;
    if (disc.iso.empty()) {
        state.SkipWithError("xorriso did not make the disc");
        return;
    }
    uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BootMachine m;
        m.boot_image();
        cdrom_init(disc.iso.string().c_str());
        state.ResumeTiming();
        m.call(0x80030000u);
        if (word(0x80043D8Cu) != 14u) {
            state.SkipWithError("the disc check did not find the boot file");
            return;
        }
        frames += word(0x80044DE0u);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BootProgramFramesHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ModulePlayerTicks(benchmark::State& state) {
    BootMachine m;
    const auto module = Tamarind::test::boot::demo_module();
    std::memcpy(guest(Tamarind::test::boot::kModule), module.data(), module.size());
    m.ctx.gpr[PSX_REG_A0] = Tamarind::test::boot::kModule;
    m.ctx.gpr[PSX_REG_A1] = 0;
    m.call(0x80033198u);
    if (word(0x80043D88u) != 4u) {
        state.SkipWithError("the module did not start");
        return;
    }
    for (auto _ : state) m.call(0x800333C4u);
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModulePlayerTicks);

}  // namespace
