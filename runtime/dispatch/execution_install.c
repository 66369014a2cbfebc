#include "runtime/dispatch/execution_install.h"

#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/session_hooks.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dma/dma.h"
#include "runtime/gpu/gpu_vblank.h"
#include "runtime/machine/machine.h"
#include "runtime/validity/dirty_ram.h"

static int presents_wait(void) { return psx_session_netplay_active(); }

void psx_execution_install(void) {
    psx_store_bookkeeping_install();
    static const GpuPresentGate gate = {presents_wait, psx_irq_present_unsafe_now};
    gpu_set_present_gate(&gate);
    dma_set_code_marker(dirty_ram_mark_executable_range);
    psx_machine_set_gp0_source_rule(psx_reference_bios_gp0_source);
}
