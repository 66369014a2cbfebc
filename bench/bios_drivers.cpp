// The kernel's drivers at the guest interface, the guest idling with
// interrupts enabled while guest time passes: sectors per host second that
// kernel reads move (a position request, then a kernel read of 64 sectors
// by DMA) with the drive in its instant mode, and memory-card sectors per
// host second read through the step driver and the data-phase fast path at
// the pace of the machine's vertical blanks.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "bench_disc.h"
#include "bios_bench.h"
#include "psx_generated.h"
#include "psx_cycle_charge.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/dispatch/cpu_context.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/sio/memcard.h"

namespace {

using Tamarind::bench::OneTrackDisc;

// The built-in backend active over a synthetic image record, the exception
// and kernel-call vectors, one thread, the chain table, the exception stack.
constexpr uint32_t kSentinel = 0x80FF0000u;
constexpr uint32_t kChainTable = 0x6000u, kProcess = 0x6100u, kTcb0 = 0x6200u, kEvents = 0x7400u;

uint32_t word(uint32_t a) {
    uint32_t v;
    std::memcpy(&v, ram + (a & 0x1FFFFCu), 4);
    return v;
}
void set_word(uint32_t a, uint32_t v) { std::memcpy(ram + (a & 0x1FFFFCu), &v, 4); }
// A ROM word of the image.
void set_rom_word(uint32_t a, uint32_t v) { std::memcpy(bios_rom + (a & 0x7FFFFu), &v, 4); }

struct KernelMachine : Tamarind::bench::BiosBenchMachine {
    KernelMachine() {
        // Vectors: the exception stub and the kernel-call stubs.
        set_word(0x80, 0x3C1A0000u);
        set_word(0x84, 0x275A27ACu);
        set_word(0x88, 0x03400008u);
        const uint32_t tables[3] = {0x2A80u, 0x2AA0u, 0x2AC0u};
        for (uint32_t i = 0; i < 3; ++i) {
            set_word(0xA0 + 0x10 * i, 0x24080000u | tables[i]);
            set_word(0xA4 + 0x10 * i, 0x01000008u);
        }
        // One thread, the chain table, the exception stack.
        set_word(0x100, kChainTable);
        set_word(0x108, kProcess);
        set_word(kProcess, kTcb0);
        set_word(0x4B84, 0x7F00u);
        ctx.gpr[PSX_REG_SP] = 0x801FFF00u;
    }
    // Calls a guest routine with ra = the sentinel; answers v0.
    uint32_t call(uint32_t routine, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
        ctx.gpr[PSX_REG_A0] = a0;
        ctx.gpr[PSX_REG_A1] = a1;
        ctx.gpr[PSX_REG_A2] = a2;
        ctx.gpr[PSX_REG_RA] = kSentinel;
        psx_dispatch_call(&ctx, routine, kSentinel);
        return ctx.gpr[PSX_REG_V0];
    }
};


constexpr double kGuestHz = 33868800.0;
constexpr uint64_t kFrameCycles = 564480;
constexpr uint32_t kIdlePc = 0x80070000u, kJumpBuffer = 0x4B4Cu, kBuffer = 0x80100000u;
constexpr uint32_t kCdState = 0x5F10u, kSectorsLeft = 0x5EFCu, kCardState = 0x4C4Cu;

struct DriverMachine : KernelMachine {
    DriverMachine() {
        set_word(0x120, kEvents);  // an empty event table
        set_word(0x124, 0);
        // Kernel functions: event delivery and reset, return from exception;
        // the ROM's A0 functions the drivers call only return here.
        set_word(0x49CC + 4 * 0x07, 0x2610u);
        set_word(0x49CC + 4 * 0x17, 0x29CCu);
        set_word(0x49CC + 4 * 0x20, 0x26E4u);
        for (uint32_t n : {0x3Fu, 0x44u, 0xA7u, 0xA8u, 0xA9u, 0xAAu}) set_word(0x200 + 4 * n, 0x2C10u);
        // An exception no handler ends returns to the interrupted code.
        set_word(0x4BF8, kJumpBuffer);
        set_word(kJumpBuffer, 0x29CCu);
        set_word(kJumpBuffer + 4, 0x7F00u);
        ctx.cop0[PSX_COP0_SR] = 0x401u;
    }
    // The guest's idle loop; false when max_cycles passed first.
    template <class Done>
    bool idle_until(Done done, uint64_t max_cycles) {
        const uint64_t end = psx_cycle_count + max_cycles;
        while (!done()) {
            if (psx_cycle_count >= end) return false;
            psx_cpu_charge(16);
            psx_cyc_batch_flush();
            psx_check_interrupts_at(&ctx, kIdlePc);
        }
        return true;
    }
    void link_element(uint32_t cls, uint32_t element, uint32_t first, uint32_t second) {
        set_word(element, word(kChainTable + 8 * cls));
        set_word(element + 4, second);
        set_word(element + 8, first);
        set_word(kChainTable + 8 * cls, element);
    }
};

void report(benchmark::State& state, uint64_t sectors, uint64_t start_cycle) {
    const double guest_s = double(psx_cycle_count - start_cycle) / kGuestHz;
    state.counters["sectors_per_host_s"] = benchmark::Counter(double(sectors), benchmark::Counter::kIsRate);
    state.counters["sectors_per_emulated_s"] = guest_s > 0 ? double(sectors) / guest_s : 0;
}

void BM_KernelReadSectors(benchmark::State& state) {
    static OneTrackDisc disc(2000);
    DriverMachine m;
    const uint32_t types[5] = {0x0B7Cu, 0x0CC0u, 0x0DF0u, 0x1128u, 0x121Cu};
    for (uint32_t k = 0; k < 5; ++k) set_rom_word(0xBFC0A070u + 4 * k, types[k]);
    for (uint32_t n = 1; n <= 25; ++n) set_rom_word(0xBFC0A084u + 4 * (n - 1), 0x0F28u);
    set_rom_word(0xBFC0A084u + 4 * (0x15 - 1), 0x0F30u);  // the seek's acknowledge
    m.link_element(0, 0x5EC8, 0x0A8C, 0x0A14);
    m.link_element(0, 0x5EB8, 0x0978, 0x0A50);
    cdrom_init(disc.cue.string().c_str());
    cdrom_set_speed(0);
    if (m.call(0x1594) != 1) {
        state.SkipWithError("the drive initialisation failed");
        return;
    }
    set_word(0x80180000u, 0x00160200u);  // 00:02:16, LBA 16
    uint64_t sectors = 0;
    const uint64_t start = psx_cycle_count;
    for (auto _ : state) {
        const bool idle_again = m.call(0x12BC, 0x80180000u) == 1 &&
                                m.idle_until([] { return word(kCdState) == 0xFFFFu; }, 40 * kFrameCycles) &&
                                m.call(0x13F4, 64, kBuffer, 0x80) == 1 &&
                                m.idle_until([] { return word(kCdState) == 0xFFFFu; }, 40 * kFrameCycles);
        if (!idle_again || word(kSectorsLeft) != 0) {
            state.SkipWithError("the kernel read did not finish");
            break;
        }
        sectors += 64;
    }
    report(state, sectors, start);
    cdrom_reset_all();
}
BENCHMARK(BM_KernelReadSectors)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CardSectorReads(benchmark::State& state) {
    char tmpl[] = "/tmp/tamarind-bench-card-XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    DriverMachine m;
    memcard_init(tmpl);
    const uint32_t read_steps[13] = {0x2BAC, 0x2C18, 0x2C4C, 0x2CF8, 0x2D2C, 0x2D60, 0x2D74,
                                     0x2D88, 0x2DB8, 0x2DCC, 0x2E28, 0x2E74, 0x2ED0};
    for (uint32_t i = 0; i < 13; ++i) set_rom_word(0xBFC0A324u + 4 * i, read_steps[i]);
    set_rom_word(0xBFC076F4u, 0x3C020000u);  // the fast path's call for the hook site
    set_rom_word(0xBFC076F8u, 0x34423554u);
    set_rom_word(0xBFC076FCu, 0x0040F809u);
    m.call(0x4278, 0);
    m.call(0x435C);
    uint64_t sectors = 0;
    const uint64_t start = psx_cycle_count;
    for (auto _ : state) {
        // A read request on port 0, its status byte ignored (the card is new).
        set_word(0x4C44, 1);
        set_word(0x4C48, 0);
        set_word(0x4C10, 0);
        set_word(0x4C28, kBuffer);
        set_word(0x4C18, 0x2B5Cu);
        set_word(0x4C08, uint32_t(sectors % 1024));
        ram[kCardState] = 2;
        if (!m.idle_until([] { return ram[kCardState] == 1; }, 4 * kFrameCycles)) {
            state.SkipWithError("the card read did not complete");
            break;
        }
        ++sectors;
    }
    report(state, sectors, start);
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}
BENCHMARK(BM_CardSectorReads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
