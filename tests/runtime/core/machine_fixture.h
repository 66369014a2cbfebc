// Puts the machine core back into its start-up state between tests: memories
// and registers cleared, counters (the diagnostic totals too) zero, the
// scheduler reset and driving the machine's own (smallest-form) devices.
#pragma once

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_mem_access.h"
#include "psx_memory.h"
#include "runtime/core/cpu_timing.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/machine_tables.h"
#include "runtime/machine/machine.h"
#include "runtime/core/mod_arena.h"
#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dynamic_hooks.h"

namespace tamarind::test {

inline void reset_machine_core() {
    psx_runtime_reset_all();
    std::memset(ram, 0, sizeof ram);
    std::memset(scratchpad, 0, sizeof scratchpad);
    std::memset(bios_rom, 0, sizeof bios_rom);
    std::memset(mem_ctrl, 0, sizeof mem_ctrl);
    ram_size_reg = 0;
    cache_ctrl = 0;
    i_stat = 0;
    i_mask = 0;
    g_psx_ram_mask = 0x1FFFFF;
    g_psx_ram_size = 0x200000;
    g_psx_memory_sr_ptr = nullptr;
    g_host_store_depth = 0;
    std::memset(&g_psx_memory_width_stats, 0, sizeof g_psx_memory_width_stats);
    std::memset(&g_psx_direct_memory_stats, 0, sizeof g_psx_direct_memory_stats);
    std::memset(&psx_hr_bus_callbacks, 0, sizeof psx_hr_bus_callbacks);
    std::memset(psx_hr_runtime_fast_loads, 0, sizeof psx_hr_runtime_fast_loads);
    g_io_openbus_reads = g_io_openbus_writes = 0;
    g_kseg2_ignored_reads = g_kseg2_ignored_writes = 0;
    g_mmio_access_count = g_shadow_mmio_hits = 0;
    g_vblank_ack_count = g_guest_store_count = 0;
    g_psx_track_last_store = 0;
    g_guest_last_store_addr = 0xFFFFFFFF;
    g_guest_last_store_val = 0;
    std::memset(imask_trace, 0, sizeof imask_trace);
    imask_trace_idx = 0;
    imask_trace_count = imask_bit7_set_count = imask_bit7_clear_count = 0;
    mod_memory_used = 0;
    mod_gpu_dma_memory_used = 0;
    g_ls_mode = 0;
    g_ls_replay_active = 0;
    g_ds_recording = 0;
    g_dma_exec_depth = 0;
    g_psx_guest_time_frozen = 0;
    g_psx_render_pass_active = 0;
    g_event_step_conservative = 0;
    g_psx_gcs_recip_q16 = 0x10000;
    g_psx_gcs_frac = 0;
    g_psx_gcs_batch = 0;
    psx_cycle_sample_hook = nullptr;
    psx_cycle_sample_period = 0;
    psx_irq_set_cause_ptr(nullptr);
    psx_device_timing_reset();
    // What a run never resets: the scheduler's and DMA controller's totals.
    psx_scheduler_reset_for_test();
    dma_reset_for_test();
}

// The machine's device table, to change an entry and install the copy.
inline std::vector<PsxDeviceEntry> machine_devices() {
    uint32_t n = 0;
    const PsxDeviceEntry* e = psx_scheduler_machine_devices(&n);
    return std::vector<PsxDeviceEntry>(e, e + n);
}

inline PsxDeviceEntry& device_named(std::vector<PsxDeviceEntry>& table, const char* name) {
    for (auto& e : table) {
        if (std::strcmp(e.name, name) == 0) return e;
    }
    ADD_FAILURE() << "no device " << name;
    return table.front();
}

inline void install_devices(const std::vector<PsxDeviceEntry>& table) {
    psx_scheduler_set_devices(table.data(), static_cast<uint32_t>(table.size()));
}

// The machine's devices with the root counters replaced by a double: its
// step, and its interrupt query, which also sets the deadline (asked for
// every line).
template <void (*Advance)(uint32_t), uint32_t (*ToIrq)(uint32_t)>
inline void install_timers_double() {
    auto table = machine_devices();
    PsxDeviceEntry& t = device_named(table, "timers");
    t.advance = Advance;
    t.cycles_to_irq = ToIrq;
    t.cycles_to_event = [] { return ToIrq(0xFFFFFFFFu); };
    install_devices(table);
}

class MachineCoreTest : public ::testing::Test {
protected:
    void SetUp() override { reset_machine_core(); }
    void TearDown() override { reset_machine_core(); }
};

}  // namespace tamarind::test
