// The CD-ROM drive at the guest interface: sectors a guest gets per host
// second when it reads the way guest code does (Setloc, ReadN, then per INT1
// an acknowledge, the request bit and a DMA of the sector, waiting by
// charging cycles), with the drive at console speed (fast loading off) and
// in the instant mode (on) at its default and its highest rate; and what an
// idle drive costs the host per emulated second.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "bench_disc.h"
#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/machine_tables.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/machine/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr double kGuestHz = 33868800.0;
constexpr uint32_t kSectors = 4000;

Tamarind::bench::OneTrackDisc& bench_disc() {
    static Tamarind::bench::OneTrackDisc disc(kSectors);
    return disc;
}

void fresh_machine() {
    psx_runtime_reset_all();
    std::memset(ram, 0, sizeof ram);
    g_psx_ram_mask = 0x1FFFFF;
    g_psx_ram_size = 0x200000;
    i_stat = 0;
    i_mask = 0;
    psx_device_timing_reset();
    psx_write_word(0x1F8010F0, 0x0FEDCBA9);  // every DMA channel enabled
}

void w(uint32_t port, uint8_t v) { psx_write_byte(0x1F801800u + port, v); }
uint8_t r(uint32_t port) { return uint8_t(psx_read_byte(0x1F801800u + port)); }

// The guest's wait: it spins, charging cycles, until the CD-ROM line is up.
void wait_line() {
    while (!(i_stat & 4u)) {
        psx_cpu_charge(64);
        psx_cyc_batch_flush();
    }
}

int take_interrupt() {
    wait_line();
    w(0, 1);
    const int kind = r(3) & 7;
    while (r(0) & 0x20) r(1);
    w(3, 0x1F);
    psx_write_word(0x1F801070, ~4u);
    return kind;
}

// Sends a command and takes interrupts up to its answer; data-ready
// interrupts of a running read that come first are passed over.
void command(uint8_t cmd, std::initializer_list<uint8_t> params) {
    w(0, 0);
    for (uint8_t p : params) w(2, p);
    w(1, cmd);
    while (take_interrupt() == 1) {
    }
}

// Back to the first sector: Pause (both answers), Setloc, ReadN.
void restart_read() {
    command(0x09, {});
    while (take_interrupt() != 2) {
    }
    command(0x02, {0x00, 0x02, 0x00});
    command(0x06, {});
}

// Argument: 0 for console speed (fast loading off), else the instant mode's
// sectors per 60 Hz frame (32 is its default, 4096 its most).
void BM_SectorsAtTheGuestInterface(benchmark::State& state) {
    const int rate = int(state.range(0));
    const fs::path cue = bench_disc().cue;
    fresh_machine();
    cdrom_init(cue.string().c_str());
    if (rate) {
        cdrom_set_speed(0);
        cdrom_set_instant_rate(rate);
    }
    command(0x0E, {0x80});
    command(0x02, {0x00, 0x02, 0x00});
    command(0x06, {});
    uint64_t sectors = 0;
    uint32_t position = 0;
    const uint64_t start = psx_cycle_count, services = psx_device_service_calls;
    for (auto _ : state) {
        if (take_interrupt() != 1) {
            state.SkipWithError("no data-ready interrupt");
            break;
        }
        ++sectors;
        // Back to the start before the disc ends. The Pause goes out at once,
        // while no interrupt stands (a command queued behind one would wait
        // for a gap the instant mode at its highest rate never leaves).
        if (++position == kSectors - 200) {
            restart_read();
            position = 0;
            continue;
        }
        w(0, 0);
        w(3, 0x00);
        w(3, 0x80);
        psx_write_word(0x1F8010B0, 0x10000);
        psx_write_word(0x1F8010B4, 0x00010200);
        psx_write_word(0x1F8010B8, 0x11000000);
        while (psx_read_word(0x1F8010B8) & 0x01000000u) {
            psx_cpu_charge(64);
            psx_cyc_batch_flush();
        }
    }
    const double guest_s = double(psx_cycle_count - start) / kGuestHz;
    state.counters["sectors_per_host_s"] = benchmark::Counter(double(sectors), benchmark::Counter::kIsRate);
    state.counters["sectors_per_emulated_s"] = guest_s > 0 ? double(sectors) / guest_s : 0;
    state.counters["services_per_sector"] = sectors ? double(psx_device_service_calls - services) / double(sectors) : 0;
    cdrom_reset_all();
}
BENCHMARK(BM_SectorsAtTheGuestInterface)->Arg(0)->Arg(32)->Arg(4096)->ArgName("instant_rate")->UseRealTime();

// The scheduler driving only the drive (no other device): one emulated
// second of an idle drive with a disc, per iteration.
void BM_IdleDriveHostCostPerEmulatedSecond(benchmark::State& state) {
    fresh_machine();
    cdrom_init(bench_disc().cue.string().c_str());
    uint32_t n = 0;
    const PsxDeviceEntry* all = psx_scheduler_machine_devices(&n);
    std::vector<PsxDeviceEntry> only;
    for (uint32_t i = 0; i < n; ++i)
        if (std::strcmp(all[i].name, "cd-rom") == 0) only.push_back(all[i]);
    psx_scheduler_set_devices(only.data(), uint32_t(only.size()));
    const uint64_t services = psx_device_service_calls;
    for (auto _ : state) {
        for (uint32_t c = 0; c < 33868800u; c += 1024) {
            psx_cpu_charge(1024);
            psx_cyc_batch_flush();
        }
    }
    state.counters["services_per_emulated_s"] =
        double(psx_device_service_calls - services) / double(state.iterations());
    psx_scheduler_set_devices(nullptr, 0);
    cdrom_reset_all();
}
BENCHMARK(BM_IdleDriveHostCostPerEmulatedSecond)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same second with the cycle charges alone (no device), to subtract.
void BM_ChargesOnlyPerEmulatedSecond(benchmark::State& state) {
    fresh_machine();
    PsxDeviceEntry none{};
    none.name = "none";
    psx_scheduler_set_devices(&none, 1);
    for (auto _ : state) {
        for (uint32_t c = 0; c < 33868800u; c += 1024) {
            psx_cpu_charge(1024);
            psx_cyc_batch_flush();
        }
    }
    psx_scheduler_set_devices(nullptr, 0);
}
BENCHMARK(BM_ChargesOnlyPerEmulatedSecond)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
