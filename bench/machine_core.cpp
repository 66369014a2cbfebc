// Speed of the machine core's hottest paths: bus word accesses by region,
// the block charge, and how much guest time an idle machine runs through
// when all it does is charge cycles and service its devices.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_memory.h"
#include "runtime/dispatch/runtime_reset.h"

namespace {

constexpr double kGuestHz = 33868800.0;  // the console CPU clock

void fresh_machine() {
    psx_runtime_reset_all();
    g_psx_ram_mask = 0x1FFFFF;
    g_psx_ram_size = 0x200000;
    psx_cycles_reset_for_boot();
}

template <uint32_t Base, uint32_t Span>
void BM_BusReadWord(benchmark::State& state) {
    fresh_machine();
    uint32_t off = 0, sum = 0;
    for (auto _ : state) {
        sum += psx_read_word(Base + off);
        off = (off + 4) & (Span - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

template <uint32_t Base, uint32_t Span, uint32_t Stride = 4>
void BM_BusWriteWord(benchmark::State& state) {
    fresh_machine();
    uint32_t off = 0, v = 0;
    for (auto _ : state) {
        psx_write_word(Base + off, v++);
        off = (off + Stride) & (Span - 1);
    }
    state.SetItemsProcessed(state.iterations());
}

// RAM through KSEG0 (the kernel's first 64 KiB), the scratchpad, and the memory-control words of the
// I/O page (plain registers, so the figure is the I/O protocol's own cost).
BENCHMARK(BM_BusReadWord<0x80000000u, 0x10000u>)->Name("bus_read_word/ram");
BENCHMARK(BM_BusReadWord<0x1F800000u, 0x400u>)->Name("bus_read_word/scratchpad");
BENCHMARK(BM_BusReadWord<0x1F801000u, 0x40u>)->Name("bus_read_word/io");
BENCHMARK(BM_BusWriteWord<0x80000000u, 0x10000u>)->Name("bus_write_word/ram");
// Stores striding over every page of RAM, nearly all outside the kernel's
// pages: the usual mix of a game's data stores.
BENCHMARK(BM_BusWriteWord<0x80000000u, 0x200000u, 0x1004u>)->Name("bus_write_word/ram_all");
BENCHMARK(BM_BusWriteWord<0x1F800000u, 0x400u>)->Name("bus_write_word/scratchpad");
BENCHMARK(BM_BusWriteWord<0x1F801000u, 0x40u>)->Name("bus_write_word/io");

void BM_CpuCharge(benchmark::State& state) {
    fresh_machine();
    for (auto _ : state) psx_cpu_charge(6);
    benchmark::DoNotOptimize(psx_cycle_count);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CpuCharge)->Name("psx_cpu_charge");

// An idle machine: translated blocks of typical size charge their cost and
// flush at each transfer; the devices are serviced whenever the deadline
// passes. Reports guest seconds run per host second.
void BM_IdleMachine(benchmark::State& state) {
    fresh_machine();
    const uint64_t start = psx_cycle_count;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            psx_cpu_charge(8);
            psx_cyc_batch_flush();
        }
    }
    const double guest_seconds = (double)(psx_cycle_count - start) / kGuestHz;
    state.counters["emulated_s_per_host_s"] = benchmark::Counter(guest_seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleMachine)->Name("idle_machine_charging");

}  // namespace
