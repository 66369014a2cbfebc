// Speed of the device timing: how much guest time an idle machine runs
// through with every device event live (vertical blanks, three root counters
// with interrupts, sound-processor sample events every 768 cycles), and how
// many ordering-table nodes per second the linked-list walker and the native
// submission get through.
#include <cstdint>
#include <cstring>

#include <benchmark/benchmark.h>

#include "psx_cycle_charge.h"
#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/machine/machine.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_ll_walker.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"

namespace {

constexpr double kGuestHz = 33868800.0;  // the console CPU clock

void fresh_machine() {
    std::memset(ram, 0, sizeof ram);
    g_psx_ram_mask = 0x1FFFFF;
    g_psx_ram_size = 0x200000;
    psx_device_timing_reset();
}

void audio_pump() {}

// Every event source of the scheduler live; the guest only charges cycles.
void BM_IdleMachineAllEvents(benchmark::State& state) {
    fresh_machine();
    i_mask = 0x7FF;
    timers_write(0x1F801108, 2000);
    timers_write(0x1F801104, 0x0058);  // counter 0: system clock, irq at target, repeat
    timers_write(0x1F801118, 240);
    timers_write(0x1F801114, 0x0158);  // counter 1: scanlines
    timers_write(0x1F801128, 4000);
    timers_write(0x1F801124, 0x0258);  // counter 2: system clock / 8
    psx_set_midframe_audio_pump(audio_pump);
    spu_write(0x1F801DAA, 0x40);  // sample events follow the SPU interrupt enable
    const uint64_t start = psx_cycle_count, vblanks = g_vblank_raise_count;
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) {
            psx_cpu_charge(8);
            psx_cyc_batch_flush();
        }
        i_stat = 0;  // the guest acknowledges everything
    }
    psx_set_midframe_audio_pump(nullptr);
    spu_write(0x1F801DAA, 0);
    const double guest_seconds = double(psx_cycle_count - start) / kGuestHz;
    state.counters["emulated_s_per_host_s"] = benchmark::Counter(guest_seconds, benchmark::Counter::kIsRate);
    state.counters["vblanks"] = double(g_vblank_raise_count - vblanks);
}
BENCHMARK(BM_IdleMachineAllEvents)->Name("idle_machine_all_device_events");

// An ordering table as the graphics library leaves it: n entries cleared by
// the OTC channel, every fourth entry carrying a 4-word packet node.
constexpr uint32_t kOtBase = 0x100000, kPacketBase = 0x40000;

uint32_t build_table(uint32_t entries) {
    dma_write(0x1F8010F0, 0x0FEDCBA9);
    dma_write(0x1F8010E0, 0x80000000 | (kOtBase + 4 * (entries - 1)));
    dma_write(0x1F8010E4, entries);
    dma_write(0x1F8010E8, (1u << 24) | (1u << 28) | 2u);
    uint32_t nodes = entries;
    for (uint32_t e = 0; e < entries; e += 4) {
        uint32_t slot = kOtBase + 4 * e, packet = kPacketBase + 20 * (e / 4);
        uint32_t next = 0;
        std::memcpy(&next, ram + slot, 4);
        uint32_t header = (4u << 24) | (next & 0xFFFFFF);
        std::memcpy(ram + packet, &header, 4);
        for (uint32_t k = 1; k <= 4; ++k) {
            uint32_t w = 0xE1000000u + k;
            std::memcpy(ram + packet + 4 * k, &w, 4);
        }
        uint32_t link = packet;  // the entry now points at its packet
        std::memcpy(ram + slot, &link, 4);
        nodes++;
    }
    return nodes;
}

const DmaGpuLinkedListOps kWalkerOps = {
    [](void*, uint32_t a) { return a & g_psx_ram_mask & 0xFFFFFCu; },
    [](void*, uint32_t a) {
        uint32_t w;
        std::memcpy(&w, ram + a, 4);
        return w;
    },
    [](void*, uint32_t, uint32_t) {},
    [](void*, uint32_t, uint32_t) { return 1; },
    [](void* u, uint32_t, uint32_t w) { *static_cast<uint32_t*>(u) += w; },
    [](void*, int) {},
};

void BM_WalkerNodes(benchmark::State& state) {
    fresh_machine();
    const uint32_t entries = uint32_t(state.range(0));
    const uint32_t nodes = build_table(entries);
    const uint32_t head = kOtBase + 4 * (entries - 1);
    uint32_t sink = 0;
    DmaGpuLinkedList w;
    for (auto _ : state) {
        dma_gpu_ll_start(&w, head, 0x40000);
        while (w.active) dma_gpu_ll_advance(&w, 0xFFFFFFFFu, &kWalkerOps, &sink);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ot_nodes_per_s"] =
        benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkerNodes)->Name("walker_ordering_table")->Arg(4096)->Arg(16384);

// Native submission through channel 2, the normal road of a frame's table;
// the GPU side is a no-op so the figure is the DMA's own.
void BM_NativeSubmissionNodes(benchmark::State& state) {
    fresh_machine();
    static DmaDevicePorts ports = *dma_machine_device_ports();
    ports.gpu_submit_gp0_node = [](uint32_t, uint32_t, const uint32_t*) {};
    ports.gpu_timeline_note = [](int, uint32_t, uint32_t) {};
    dma_set_device_ports(&ports);
    const uint32_t entries = uint32_t(state.range(0));
    const uint32_t nodes = build_table(entries);
    const uint32_t head = 0x80000000u | (kOtBase + 4 * (entries - 1));
    for (auto _ : state) {
        dma_write(0x1F8010A0, head);
        dma_write(0x1F8010A8, (1u << 24) | (2u << 9) | 1u);
    }
    dma_set_device_ports(nullptr);
    state.counters["ot_nodes_per_s"] =
        benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeSubmissionNodes)->Name("native_ordering_table")->Arg(4096)->Arg(16384);

}  // namespace
