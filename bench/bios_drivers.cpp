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

using DriverMachine = Tamarind::bench::DriverBenchMachine;
using Tamarind::bench::DriverBenchMachine;
constexpr double kGuestHz = 33868800.0;

uint32_t word(uint32_t a) { return DriverBenchMachine::word(a); }
void set_word(uint32_t a, uint32_t v) { DriverBenchMachine::set_word(a, v); }
void set_rom_word(uint32_t a, uint32_t v) { DriverBenchMachine::set_rom_word(a, v); }

constexpr uint64_t kFrameCycles = 564480;
constexpr uint32_t kBuffer = 0x80100000u;
constexpr uint32_t kCdState = 0x5F10u, kSectorsLeft = 0x5EFCu, kCardState = 0x4C4Cu;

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
    m.start_card_service();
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
