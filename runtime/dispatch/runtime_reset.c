#include "runtime/dispatch/runtime_reset.h"
#include "runtime/dispatch/debug_observers.h"

#include "psx_irq.h"
#include "runtime/bios/bios_backend.h"
#include "runtime/bios/bios_module.h"
#include "runtime/bios/boot_state.h"
#include "runtime/bios/native_kernel.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/boot/boot_services.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/core_reset.h"
#include "runtime/core/starvation_ring.h"
#include "runtime/dispatch/cycle_profile.h"
#include "runtime/dispatch/dispatcher.h"
#include "runtime/dispatch/execution_install.h"
#include "runtime/dispatch/mod_hooks.h"
#include "runtime/dispatch/session_hooks.h"
#include "runtime/dispatch/guest_threads.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/dispatch/irq_delivery.h"
#include "runtime/dispatch/irq_snapshot.h"
#include "runtime/dispatch/run_loop.h"
#include "runtime/cdrom/cdrom_audio.h"
#include "generated/game/cards/cards_log.h"
#include "generated/game/chars/chr_log.h"
#include "generated/game/menus/menus_log.h"
#include "generated/game/play_log.h"
#include "generated/game/rounds/rounds_log.h"
#include "runtime/dispatch/store_bookkeeping.h"
#include "runtime/dispatch/traps.h"
#include "runtime/dispatch/vsync_query.h"
#include "runtime/gpu/gpu_timeline.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/gpu/gpu_state.h"
#include "runtime/gpu/widescreen/gpu_ws_config.h"
#include "runtime/gpu/widescreen/gpu_ws_sites.h"
#include "runtime/gpu/sw_renderer.h"
#include "runtime/dispatch/render_transaction.h"
#include "runtime/interp/fntrace.h"
#include "runtime/interp/interp.h"
#include "runtime/interrupts/vblank_events.h"
#include "runtime/machine/machine.h"
#include "runtime/mdec/mdec.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/spu/spu.h"
#include "runtime/timers/timers.h"
#include "runtime/validity/dirty_ram.h"
#include "runtime/validity/kernel_bless.h"

/* Layer by layer, lowest first, so a module's reset may rely on the ones
 * below it being done. */
void psx_runtime_reset_all(void) {
    /* core */
    psx_core_reset();

    /* devices */
    dma_set_device_ports(0);
    dma_reset_for_test();
    timers_init();
    psx_irq_set_cause_ptr(0);
    psx_irq_controller_reset();
    psx_vblank_events_reset();
    gpu_init();
    /* Widescreen's configuration and site tables, as at program start. */
    gpu_ws_config_reset();
    gpu_ws_sites_reset();
    sw_wide_reset();
    gpu_vblank_reset();
    render_pass_reset_session();
    gpu_timeline_reset();
    mdec_init();
    spu_reset();
    cdrom_audio_reset_all();
    sio_reset_all();
    memcard_reset_all();
    cdrom_reset_all();

    /* wiring */
    psx_machine_wire();
    psx_device_timing_reset();

    /* execution */
    psx_dynamic_reset();
    psx_execution_install();
    psx_store_rules_reset_for_test();
    psx_dispatcher_reset();
    psx_debug_observers_reset();
    psx_mod_exec_hooks_reset();
    psx_session_hooks_reset();
    psx_run_loop_reset();
    psx_irq_delivery_reset();
    psx_idle_skip_reset();
    psx_vsync_query_reset();
    guest_cycle_profile_reset();
    psx_irq_snapshot_reset();
    psx_traps_reset_for_test();
    psx_guest_threads_reset_for_test();
    fntrace_reset();
    interp_reset();
    dirty_dispatch_reset();
    dirty_ram_reset();
    psx_kernel_bless_reset_for_test();
    psx_bios_registry_reset_for_test();
    psx_bios_hle_reset();
    psx_bios_module_reset();
    psx_zovirarodu_read_jobs_reset();
    psx_rounds_reset();
    psx_cards_reset();
    psx_chars_reset();
    psx_menus_reset();
    psx_play_reset_notes();
    psx_native_boot_reset();
    bios_phase_report_reset();
    boot_state_reset();
    /* Last: the device resets above report their own trace events. */
    starvation_ring_reset();
}
