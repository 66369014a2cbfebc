/* The dynamic execution layer as a whole: what it was handed of the layers
 * above, the dispatch road's words it owns, and its one reset. */
#include <string.h>
#include "runtime/core/bus_modes.h"

#include "runtime/core/bus_hooks.h"
#include "runtime/dynamic/data_shards.h"
#include "runtime/dynamic/dispatch_hooks.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/dynamic/dynamic_services.h"
#include "runtime/dynamic/exec_probes.h"
#include "runtime/dynamic/ls_shadow.h"
#include "runtime/dynamic/mod_code.h"
#include "runtime/dynamic/overlay_loader.h"
#include "runtime/dynamic/segment_miss.h"

PsxGuestHookFn g_psx_func_override_hook;
uint32_t g_async_rfe_resume_pc;
uint32_t g_call_unit_depth;

static PsxDynamicHostServices s_services;

void psx_dynamic_set_host_services(const PsxDynamicHostServices* services) {
    if (services) s_services = *services;
    else memset(&s_services, 0, sizeof s_services);
}

const PsxDynamicHostServices* psx_dynamic_host_services(void) { return &s_services; }

void psx_dynamic_install_bus_recorders(void) {
    static const PsxBusRecorders recorders = {ls_read_hook, ls_write_hook, ds_note_read, ds_note_write,
                                              ds_note_dma_write};
    psx_bus_set_recorders(&recorders);
}

void psx_dynamic_reset(void) {
    overlay_loader_reset();
    ls_shadow_reset();
    ds_reset();
    exec_probes_reset();
    psx_mod_code_reset();
    psx_segment_miss_reset();
    psx_set_func_override_hook(0);
    g_async_rfe_resume_pc = 0;
    g_call_unit_depth = 0;
    g_overlay_flush_pending_cycles = 0;
    psx_watch_refresh_core();
    g_shadow_mmio_watch = 0;
    memset(&s_services, 0, sizeof s_services);
}
