#include "runtime/core/core_reset.h"

#include "psx_cycles.h"
#include "psx_irq_check.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/core/isolated_store.h"
#include "runtime/core/ram_size.h"
#include "runtime/core/switches.h"

void psx_core_reset(void) {
    psx_switches_clear();
    psx_bus_reset();
    psx_memory_reset();
    psx_cycle_accounting_reset();
    psx_cycle_freeze_reset();
    psx_guest_cycle_scale_reset();
    psx_icache_reset_all();
    psx_load_timing_reset();
    psx_mod_arena_reset();
    psx_isolated_store_reset();
    psx_ram_reset_size_request();
    psx_video_timing_reset();
    psx_trace_context_reset();
    psx_diag_hooks_reset();
    psx_scheduler_reset();
    psx_irq_check_deadline_reset();
}
