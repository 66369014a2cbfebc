// The SDK's interrupt manager and CD-ROM library as the game runs them, on
// the machine's devices with the native kernel: vertical blanks dispatched
// per host second (the manager hooked into the kernel's interrupt entry,
// each blank taken at the guest's idle loop and served by the manager's
// dispatcher and vertical-blank service with a callback in its first slot),
// and sectors read per host second through the CD-ROM library (64 sectors
// of 2048 bytes at a time from a one-track disc: position, read start and
// read wait, every sector moved by DMA channel 3 from the library's
// interrupt handler under the manager).
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <unordered_map>

#include "bench_disc.h"
#include "bios_bench.h"
#include "generated/game/sdkirq/cd_library_layout.h"
#include "generated/game/sdkirq/irq_manager_layout.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/boot/boot_services.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dispatch/game_dispatch.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/validity/dirty_ram.h"

namespace {

namespace irqm = Tamarind::test::irqm;
namespace cdlib = Tamarind::test::cdlib;
using Machine = Tamarind::bench::BiosBenchMachine;

constexpr uint32_t kIdle = 0x801F8000u, kBack = 0x801F8100u, kCallback = 0x80FE5000u;
constexpr uint32_t kPrint = 0x80058E6Cu, kPuts = 0x8006765Cu, kVblankSet = 0x80068774u;
constexpr uint32_t kControl = 0x80064E0Cu, kRead = 0x80065290u, kReadWait = 0x80065270u;
constexpr uint32_t kParams = 0x80100100u, kDest = 0x80120000u;
constexpr uint32_t kReadSectors = 64, kDiscSectors = 2000;

std::unordered_map<uint32_t, std::function<void(CPUState&)>> g_stubs;
int serve_stub(CPUState* c, uint32_t physical) {
    const auto it = g_stubs.find(physical);
    if (it == g_stubs.end()) return 0;
    it->second(*c);
    return 1;
}
void stub(uint32_t address, std::function<void(CPUState&)> fn) { g_stubs[address & 0x1FFFFFFFu] = std::move(fn); }

// The native kernel, the game's text registered as the image the
// translations stand for, the manager's words laid out and the manager
// started; prints counted.
struct ManagerBenchMachine : Machine {
    int prints = 0, callbacks = 0;

    ManagerBenchMachine() {
        psx_native_kernel_install(PsxDiscSystemConfig{});
        psx_bios_hle_configure_native();
        g_stubs.clear();
        psx_set_func_override_hook(serve_stub);
        psx_game_tables_install(nullptr);
        g_text_image_lo = 0x10000;
        dirty_ram_register_text_image(0x10000, ram + 0x10000, 0x8E000);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
        Tamarind::test::lay_out_irq_manager_words(set_word);
        stub(kBack, [](CPUState& c) { c.gpr[PSX_REG_RA] = kSentinel; });
        for (uint32_t p : {kPrint, kPuts}) stub(p, [this](CPUState&) { ++prints; });
        stub(kCallback, [this](CPUState&) { ++callbacks; });
        ctx.cop0[PSX_COP0_SR] = 0x400u;
        started = in_ram(irqm::kStartUp) == irqm::kState;
    }
    ~ManagerBenchMachine() {
        psx_set_func_override_hook(nullptr);
        g_stubs.clear();
    }
    // A call returning to RAM, where an interrupt at its return can come back.
    uint32_t in_ram(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_A3] = a3;
        ctx.gpr[PSX_REG_RA] = kBack;
        psx_dispatch_call(&ctx, routine, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
    // The guest's idle loop, interrupts taken at it, until done.
    bool idle_until(const std::function<bool()>& done, uint64_t max_cycles) {
        const uint64_t end = psx_cycle_count + max_cycles;
        bool met = false;
        stub(kIdle, [&](CPUState& c) {
            met = done();
            if (met || psx_cycle_count >= end) {
                c.gpr[PSX_REG_RA] = kSentinel;
                return;
            }
            psx_cpu_charge(static_cast<uint32_t>(
                    psx_next_service_cycle > psx_cycle_count ? std::min<uint64_t>(psx_next_service_cycle - psx_cycle_count, 0x100000u) : 1));
            psx_cyc_batch_flush();
            psx_check_interrupts_at(&c, kIdle);
            c.gpr[PSX_REG_RA] = kIdle;
        });
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, kIdle, kSentinel);
        return met;
    }
    static uint32_t count() { return word(irqm::kCount); }

    bool started = false;
};

void BM_VerticalBlanksThroughTheManager(benchmark::State& state) {
    ManagerBenchMachine m;
    if (!m.started) {
        state.SkipWithError("the interrupt manager did not start");
        return;
    }
    m.in_ram(kVblankSet, 0, kCallback);
    constexpr uint32_t kBlanks = 60;
    const uint32_t first = ManagerBenchMachine::count();
    for (auto _ : state) {
        const uint32_t target = ManagerBenchMachine::count() + kBlanks;
        if (!m.idle_until([&] { return ManagerBenchMachine::count() >= target; }, 600'000ull * (kBlanks + 2))) {
            state.SkipWithError("the blanks did not come");
            return;
        }
    }
    const uint32_t blanks = ManagerBenchMachine::count() - first;
    if (m.callbacks != static_cast<int>(blanks)) state.SkipWithError("the callback missed a blank");
    state.SetItemsProcessed(static_cast<int64_t>(blanks));
    state.SetLabel("items: vertical blanks");
}
BENCHMARK(BM_VerticalBlanksThroughTheManager)->Unit(benchmark::kMillisecond);

Tamarind::bench::OneTrackDisc& read_disc() {
    static Tamarind::bench::OneTrackDisc disc(kDiscSectors);
    return disc;
}

// The library started on the drive under the manager.
struct CdBenchMachine : ManagerBenchMachine {
    CdBenchMachine() {
        cdrom_init(read_disc().cue.string().c_str());
        Tamarind::test::lay_out_cd_library(set_word);
        stub(cdlib::kDeliverEvent, [](CPUState&) {});
        cd_started = started && cdrom_has_disc() && in_ram(cdlib::kStartUp) == 1;
    }
    // 64 sectors from lba into kDest in mode 0x80; true when the read ended
    // complete.
    bool read(uint32_t lba) {
        const uint32_t a = lba + 150;
        const uint32_t bcd[3] = {a / 4500, a / 75 % 60, a % 75};
        for (uint32_t i = 0; i < 3; ++i) ram[(kParams + i) & 0x1FFFFFu] = static_cast<uint8_t>(bcd[i] / 10 << 4 | bcd[i] % 10);
        if (in_ram(kControl, 2, kParams, 0) != 1) return false;
        if (in_ram(kRead, kReadSectors, kDest, 0x80) != 1) return false;
        return in_ram(kReadWait, 0, 0) == 0;
    }
    bool cd_started = false;
};

void BM_SectorsThroughTheCdLibrary(benchmark::State& state) {
    CdBenchMachine m;
    if (!m.cd_started) {
        state.SkipWithError("the CD-ROM library did not start on the drive");
        return;
    }
    uint32_t lba = 16, sectors = 0;
    for (auto _ : state) {
        if (!m.read(lba)) {
            state.SkipWithError("a read did not complete");
            return;
        }
        // Each sector's pattern names it.
        const uint32_t last = kDest + 2048 * (kReadSectors - 1);
        if (ram[kDest & 0x1FFFFFu] != static_cast<uint8_t>(lba * 31) ||
            ram[(last + 5) & 0x1FFFFFu] != static_cast<uint8_t>((lba + kReadSectors - 1) * 31 + 5)) {
            state.SkipWithError("a read brought the wrong bytes");
            return;
        }
        sectors += kReadSectors;
        lba = lba + kReadSectors < kDiscSectors - kReadSectors ? lba + kReadSectors : 16;
    }
    if (m.prints != 2) state.SkipWithError("the library reported a retry or a time-out");
    state.SetItemsProcessed(static_cast<int64_t>(sectors));
    state.SetLabel("items: sectors");
}
BENCHMARK(BM_SectorsThroughTheCdLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
