#include "runtime/core/cycle_freeze.h"
#include "runtime/core/bus_modes.h"
#include "runtime/core/core_reset.h"

#include <stddef.h>

#include "psx_cycles.h"
#include "psx_irq_check.h"
#include "runtime/core/cycle_scale.h"

uint32_t g_psx_guest_time_frozen;
uint32_t g_psx_render_pass_active;

static uint64_t s_freeze_start;
static uint64_t s_freeze_limit;
static PsxFreezeOverrunFn s_freeze_overrun;
static uint32_t s_uncharged_active;
static uint32_t s_uncharged_thawed;

static int begin(PsxCycleFreezeRecord* r, uint64_t limit) {
    if (!r || g_psx_guest_time_frozen) return 0;
    r->cycle_count = psx_cycle_count;
    r->next_service_cycle = psx_next_service_cycle;
    r->next_cycle_sample = psx_next_cycle_sample;
    r->batch = g_psx_cyc_batch;
    r->batch_limit = g_psx_cyc_batch_limit;
    r->local_acc = g_psx_cyc_local_acc;
    r->local_acc_value = g_psx_cyc_local_acc ? *g_psx_cyc_local_acc : 0u;
    r->in_device_service = psx_in_device_service;
    r->bb_defer = (uint32_t)g_psx_cyc_bb_defer;
    r->gcs_frac = g_psx_gcs_frac;
    r->gcs_mod_gate_open = psx_guest_cycle_scale_mod_gate_open();
    r->gcs_ram_gate_open = psx_guest_cycle_scale_ram_gate_open();

    s_freeze_start = psx_cycle_count;
    psx_next_service_cycle = psx_cycle_count + PSX_DEADLINE_CAP;
    /* A frozen check returns at once, before it counts anything. */
    psx_irq_check_request();
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    psx_in_device_service = 0;
    g_psx_cyc_local_acc = NULL;
    s_freeze_limit = limit;
    return 1;
}

int psx_cycle_freeze_begin(PsxCycleFreezeRecord* r, uint64_t limit, PsxFreezeOverrunFn overrun) {
    if (!begin(r, limit)) return 0;
    s_freeze_overrun = overrun;
    g_psx_render_pass_active = 1;
    psx_watch_refresh_core();
    g_psx_guest_time_frozen = 1;
    return 1;
}

int psx_cycle_uncharged_begin(PsxCycleFreezeRecord* r, uint64_t limit) {
    if (!begin(r, limit)) return 0;
    s_freeze_overrun = NULL;
    s_uncharged_active = 1;
    s_uncharged_thawed = 0;
    g_psx_guest_time_frozen = 1;
    return 1;
}

/* The batching state every end puts back. */
static void restore_batching(const PsxCycleFreezeRecord* r) {
    g_psx_cyc_batch = r->batch;
    g_psx_cyc_batch_limit = r->batch_limit;
    g_psx_cyc_local_acc = r->local_acc;
    if (r->local_acc) *r->local_acc = r->local_acc_value;
    psx_in_device_service = r->in_device_service;
    g_psx_cyc_bb_defer = (int32_t)r->bb_defer;
}

static void restore_time(const PsxCycleFreezeRecord* r) {
    psx_cycle_count = r->cycle_count;
    psx_next_service_cycle = r->next_service_cycle;
    psx_next_cycle_sample = r->next_cycle_sample;
    psx_irq_check_request();
}

void psx_cycle_freeze_end(PsxCycleFreezeRecord* r) {
    g_psx_render_pass_active = 0;
    psx_watch_refresh_core();
    g_psx_guest_time_frozen = 0;
    s_freeze_overrun = NULL;
    s_freeze_limit = 0;
    if (!r) return;
    restore_time(r);
    restore_batching(r);
    psx_guest_cycle_scale_restore_gates(r->gcs_mod_gate_open, r->gcs_ram_gate_open, r->gcs_frac);
}

uint64_t psx_cycle_uncharged_counted(void) {
    if (!s_uncharged_active) return 0;
    return psx_cycle_count + g_psx_cyc_batch - s_freeze_start;
}

int psx_cycle_uncharged_end(PsxCycleFreezeRecord* r) {
    uint32_t thawed = s_uncharged_thawed;
    g_psx_guest_time_frozen = 0;
    s_uncharged_active = 0;
    s_uncharged_thawed = 0;
    s_freeze_limit = 0;
    if (!r) return 0;
    if (!thawed) restore_time(r);
    restore_batching(r);
    return thawed ? 0 : 1;
}

void psx_cycle_freeze_limit_check(void) {
    if (!s_freeze_limit || psx_cycle_count - s_freeze_start <= s_freeze_limit) return;
    if (s_uncharged_active) {
        /* Thaw: the devices catch up over everything spent so far at the
         * next charge. */
        g_psx_guest_time_frozen = 0;
        s_freeze_limit = 0;
        s_uncharged_thawed = 1;
        psx_next_service_cycle = 0;
        psx_irq_check_request();
        return;
    }
    if (s_freeze_overrun) {
        PsxFreezeOverrunFn fn = s_freeze_overrun;
        s_freeze_overrun = NULL;
        fn();
    }
}

void psx_cycle_freeze_reset(void) {
    g_psx_guest_time_frozen = 0;
    g_psx_render_pass_active = 0;
    psx_watch_refresh_core();
    s_freeze_start = 0;
    s_freeze_limit = 0;
    s_freeze_overrun = 0;
    s_uncharged_active = 0;
    s_uncharged_thawed = 0;
}
