#include "runtime/dispatch/restore_resync.h"

#include "psx_cycles.h"
#include "psx_irq_check.h"
#include "runtime/bios/boot_state.h"
#include "runtime/dispatch/idle_skip.h"
#include "runtime/interp/dirty_dispatch.h"
#include "runtime/interp/interp.h"

void psx_cycles_resync_after_restore(CPUState* ctx) {
    psx_cycles_resync_to_now();
    psx_idle_skip_reset_after_restore();
    if (ctx && !g_boot_state_cpu_timing_restored) {
        ctx->muldiv_ready_cycle = psx_cycle_count;
        ctx->gte_ready_cycle = psx_cycle_count;
        for (int i = 0; i < 33; ++i) ctx->load_absorb[i] = 0;
        ctx->load_absorb_index = 0;
        ctx->load_prev_reg = PSX_LOAD_NO_REG;
        ctx->load_pending_reg = PSX_LOAD_NO_REG;
        ctx->load_pending_absorb = 0;
    }
    g_boot_state_cpu_timing_restored = 0;
    dirty_ram_ld_delay_discard();
    dirty_ram_irq_ambient_resync_after_restore();
    psx_irq_check_request();
}
