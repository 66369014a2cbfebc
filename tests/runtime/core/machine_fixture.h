// Puts the runtime back into its start-up state between tests (the one
// reset, psx_runtime_reset_all), and helpers to drive device doubles.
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

namespace Tamarind::test {

inline void reset_machine_core() { psx_runtime_reset_all(); }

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
// step and its interrupt query, which also sets the deadline.
template <void (*Advance)(uint32_t), uint32_t (*ToIrq)(uint32_t)>
inline void install_timers_double() {
    auto table = machine_devices();
    PsxDeviceEntry& t = device_named(table, "timers");
    t.advance = Advance;
    t.cycles_to_irq = ToIrq;
    t.cycles_to_event = nullptr;  // the deadline asks ToIrq for every line
    install_devices(table);
}

class MachineCoreTest : public ::testing::Test {
protected:
    void SetUp() override { reset_machine_core(); }
    void TearDown() override { reset_machine_core(); }
};

}  // namespace Tamarind::test
