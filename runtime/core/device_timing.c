#include "runtime/core/device_timing.h"

#include "psx_cycles.h"
#include "runtime/core/cycle_scale.h"
#include "runtime/dma/dma.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/timers/timers.h"

void psx_device_timing_reset(void) {
    psx_scheduler_set_devices(0);
    psx_cycles_reset_for_boot();
    psx_guest_cycle_scale_reset();
    dma_set_device_ports(0);
    dma_init();
    timers_init();
    interrupts_init();
}
