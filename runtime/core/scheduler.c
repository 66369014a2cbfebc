/* The guest cycle counter and the device event scheduler. */
#include <stdlib.h>
#include <string.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/bios/psx_bios.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/core/cycle_freeze.h"
#include "runtime/core/cycle_profile.h"
#include "runtime/core/idle_skip.h"
#include "runtime/dma/dma.h"
#include "runtime/dynamic/dynamic_hooks.h"
#include "runtime/interrupts/interrupts.h"
#include "runtime/sio/sio.h"
#include "runtime/timers/timers.h"

uint64_t psx_cycle_count;
uint64_t psx_next_service_cycle;
uint32_t psx_in_device_service;
uint32_t g_event_step_conservative;

PsxCycleSampleHook psx_cycle_sample_hook;
uint32_t psx_cycle_sample_period;
uint64_t psx_next_cycle_sample;

uint64_t psx_device_service_calls;
uint64_t psx_hr_service_requests[4];
uint64_t psx_hr_service_deadlines[10];
uint64_t psx_hr_gpu_hold_implicit_services;
uint32_t psx_hr_gpu_hold_depth;
uint32_t g_plp_cycle_diag;
uint64_t g_plp_svc_calls;

static uint64_t s_devices_synced_cycle;
static uint32_t s_hr_deadline_source = PSX_DEADLINE_NONE_YET;
static uint64_t s_next_watchdog;
static uint64_t s_next_pc_sample;
static uint32_t s_cycle_replay_active;
static uint64_t s_cycle_replay_live;

enum { WATCHDOG_PERIOD = 0x10000u, PC_SAMPLE_PERIOD = 0x100000u, ALL_LINES = 0xFFFFFFFFu, NEVER = 0xFFFFFFFFu };

static const PsxSchedulerDevices s_machine_devices = {
    sio_advance,
    cdrom_advance,
    dma_advance,
    timers_advance,
    interrupts_advance_cycles,
    psx_spu_sample_event_service,
    interrupts_service_scheduled_events,
    interrupts_cycles_to_vblank,
    timers_cycles_to_irq,
    cdrom_cycles_to_irq,
    dma_cycles_to_internal_event,
    sio_cycles_to_irq,
    psx_spu_sample_event_cycles_to_next,
    dma_cycles_to_irq,
    dma_cycles_to_deliverable_irq,
};

static const PsxSchedulerDevices* s_dev = &s_machine_devices;

void psx_scheduler_set_devices(const PsxSchedulerDevices* devices) {
    s_dev = devices ? devices : &s_machine_devices;
}

const PsxSchedulerDevices* psx_scheduler_machine_devices(void) { return &s_machine_devices; }

uint32_t psx_devices_deadline_source(void) { return s_hr_deadline_source; }

/* ---- Stepping -------------------------------------------------------------- */

static void step_devices(uint32_t k) {
    psx_cycle_count += k;
    s_dev->sio_advance(k);
    s_dev->cdrom_advance(k);
    s_dev->dma_advance(k);
    s_dev->timers_advance(k);
    s_dev->interrupts_advance_cycles(k);
    s_dev->spu_sample_event_service();
}

/* Nearest event of the six sources, in table order; a later source wins
 * only when strictly nearer. */
static uint32_t nearest_source(uint32_t* source) {
    uint32_t d[6] = {
        s_dev->interrupts_cycles_to_vblank(),
        s_dev->timers_cycles_to_irq(ALL_LINES),
        s_dev->cdrom_cycles_to_irq(ALL_LINES),
        s_dev->dma_cycles_to_internal_event(),
        s_dev->sio_cycles_to_irq(ALL_LINES),
        s_dev->spu_sample_event_cycles_to_next(),
    };
    uint32_t best = d[0], which = 0;
    for (uint32_t i = 1; i < 6; ++i) {
        if (d[i] < best) {
            best = d[i];
            which = i;
        }
    }
    if (source) *source = which;
    return best;
}

uint64_t psx_devices_recompute_deadline(void) {
    uint32_t source;
    uint32_t d = nearest_source(&source);
    if (d > PSX_DEADLINE_CAP) {
        d = PSX_DEADLINE_CAP;
        source = PSX_DEADLINE_CAPPED;
    }
    if (d == 0) d = 1;
    uint64_t now = psx_cycle_count;
    if (psx_cycle_sample_period && psx_next_cycle_sample > now && psx_next_cycle_sample - now < d) {
        d = (uint32_t)(psx_next_cycle_sample - now);
        source = PSX_DEADLINE_CYCLE_SAMPLE;
    }
    s_hr_deadline_source = source;
    psx_next_service_cycle = now + d;
    return psx_next_service_cycle;
}

/* While frozen the devices stand still: only the deadline moves on. */
static void frozen_deadline(void) {
    psx_next_service_cycle = psx_cycle_count + PSX_DEADLINE_CAP;
    psx_cycle_freeze_limit_check();
}

static void run_cycle_sample(void) {
    if (!psx_cycle_sample_period || !psx_cycle_sample_hook) return;
    uint64_t now = psx_cycle_count;
    uint64_t period = psx_cycle_sample_period;
    if (psx_next_cycle_sample == 0 || psx_next_cycle_sample > now + period) {
        psx_next_cycle_sample = now + period;
    } else if (now >= psx_next_cycle_sample) {
        uint64_t due = psx_next_cycle_sample;
        uint64_t k = (now - due) / period + 1;
        psx_next_cycle_sample = due + k * period;
        psx_cycle_sample_hook(now, k > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)k, due);
    }
}

void psx_devices_service_to_now_cause(int cause) {
    if (g_psx_guest_time_frozen) {
        frozen_deadline();
        return;
    }
    if (psx_in_device_service) return;

    if (g_plp_cycle_diag) g_plp_svc_calls++;
    psx_device_service_calls++;
    if (cause < 0 || cause > 3) cause = PSX_SERVICE_CHARGE;
    if (psx_hr_gpu_hold_depth) {
        if (cause != PSX_SERVICE_DMA) psx_hr_gpu_hold_implicit_services++;
        cause = PSX_SERVICE_DMA;
    }
    psx_hr_service_requests[cause]++;

    uint64_t target = psx_cycle_count;
    int early = psx_next_service_cycle == 0 || psx_next_service_cycle > target;
    psx_hr_service_deadlines[early ? PSX_DEADLINE_EARLY : s_hr_deadline_source]++;
    psx_in_device_service = 1;

    if (s_devices_synced_cycle < target) {
        psx_cycle_count = s_devices_synced_cycle;
        s_dev->interrupts_service_scheduled_events();
        while (psx_cycle_count < target) {
            uint32_t u = (uint32_t)(target - psx_cycle_count);
            if (u == 0) u = 1;
            uint32_t t = nearest_source(NULL);
            if (t == 0) t = 1;
            uint32_t n = t < u ? t : u;
            if (n >= 2 && u >= t) {
                /* The event's edge always falls in a one-cycle step. */
                step_devices(n - 1);
                step_devices(1);
            } else {
                step_devices(n);
            }
            s_dev->interrupts_service_scheduled_events();
        }
        s_devices_synced_cycle = target;
    }

    run_cycle_sample();
    psx_devices_recompute_deadline();
    psx_in_device_service = 0;

    uint64_t now = psx_cycle_count;
    if (now >= s_next_watchdog) {
        s_next_watchdog = now + WATCHDOG_PERIOD;
        starvation_watchdog_check();
    }
    if (now >= s_next_pc_sample) {
        s_next_pc_sample = now + PC_SAMPLE_PERIOD;
        starvation_ring_pc_sample();
    }
}

void psx_devices_service_to_now(void) { psx_devices_service_to_now_cause(PSX_SERVICE_CHARGE); }

/* ---- Charges ------------------------------------------------------------ */

static void conservative_steps(uint32_t n) {
    /* Device callbacks may charge while we step: they only add to the
     * counter instead of stepping again underneath us. */
    psx_in_device_service = 1;
    for (;;) {
        s_dev->interrupts_service_scheduled_events();
        while (n != 1 && g_event_step_conservative) {
            step_devices(1);
            n--;
            s_dev->interrupts_service_scheduled_events();
        }
        if (!g_event_step_conservative && n > 1) {
            uint32_t vb = s_dev->interrupts_cycles_to_vblank();
            if (vb != 0 && vb < n) {
                step_devices(vb);
                n -= vb;
                continue;
            }
        }
        break;
    }
    step_devices(n);
    s_dev->interrupts_service_scheduled_events();
    psx_in_device_service = 0;
    psx_next_service_cycle = 0;
    s_devices_synced_cycle = psx_cycle_count;
}

void psx_advance_cycles_slow(uint32_t n) {
    if (g_ls_replay_active) {
        /* Devices never move during replay; time does only in a cycle replay. */
        if (s_cycle_replay_active) psx_cycle_count += n;
        return;
    }
    if (n == 0) return;
    if (g_psx_guest_time_frozen) {
        psx_cycle_count += n;
        if (psx_cycle_count >= psx_next_service_cycle) frozen_deadline();
        return;
    }
    if (g_event_step_conservative && !psx_in_device_service) {
        conservative_steps(n);
        return;
    }
    psx_cycle_count += n;
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) {
        psx_devices_service_to_now_cause(PSX_SERVICE_CHARGE);
    }
}

/* "Charge" as the scheduler means it: the slow path under replay or
 * conservative stepping, else add and service when due. */
static void charge(uint32_t n) {
    if (g_ls_replay_active || g_event_step_conservative) {
        psx_advance_cycles_slow(n);
        return;
    }
    psx_cycle_count += n;
    if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle) {
        psx_devices_service_to_now_cause(PSX_SERVICE_CHARGE);
    }
}

void psx_devices_mmio_sync(void) {
    uint32_t* acc = g_psx_cyc_local_acc;
    if (acc && *acc) {
        uint32_t v = *acc;
        *acc = 0;
        g_psx_cyc_local_acc = NULL;
        uint32_t b = g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        uint32_t sum = v + b;
        if (sum < v) {
            charge(b);
            charge(v);
        } else {
            charge(sum);
        }
        g_psx_cyc_local_acc = acc;
    } else if (g_psx_cyc_batch) {
        uint32_t b = g_psx_cyc_batch;
        g_psx_cyc_batch = 0;
        g_psx_cyc_batch_limit = 0;
        charge(b);
    }
    if (g_psx_guest_time_frozen) {
        frozen_deadline();
    } else if (s_devices_synced_cycle != psx_cycle_count) {
        psx_devices_service_to_now_cause(PSX_SERVICE_MMIO);
    } else {
        psx_devices_recompute_deadline();
    }
}

uint64_t psx_get_cycle_count(void) {
    return psx_cycle_count + g_psx_cyc_batch + (g_psx_cyc_local_acc ? *g_psx_cyc_local_acc : 0u);
}

/* ---- Queries --------------------------------------------------------------- */

static uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

uint32_t psx_idle_cycles_to_next_observable_event(void) {
    uint32_t mask = i_mask;
    uint32_t m = s_dev->interrupts_cycles_to_vblank();
    m = min_u32(m, s_dev->timers_cycles_to_irq(mask));
    m = min_u32(m, s_dev->cdrom_cycles_to_irq(mask));
    m = min_u32(m, s_dev->dma_cycles_to_deliverable_irq(mask));
    m = min_u32(m, s_dev->sio_cycles_to_irq(mask));
    if (mask & (1u << 9)) m = min_u32(m, s_dev->spu_sample_event_cycles_to_next());
    return m ? m : 1u;
}

uint32_t cycles_to_next_event(void) {
    uint32_t mask = i_mask;
    uint32_t m = (mask & 1u) ? s_dev->interrupts_cycles_to_vblank() : NEVER;
    m = min_u32(m, s_dev->timers_cycles_to_irq(mask));
    m = min_u32(m, s_dev->cdrom_cycles_to_irq(mask));
    m = min_u32(m, s_dev->dma_cycles_to_irq(mask));
    m = min_u32(m, s_dev->sio_cycles_to_irq(mask));
    return m;
}

/* ---- Switches, replay, resets ------------------------------------------------ */

void psx_event_step_conservative_env_init(void) {
    const char* v = getenv("PSX_EVENT_STEP_CONSERVATIVE");
    g_event_step_conservative = (v && v[0] == '1') ? 1u : 0u;
}

int psx_cycle_replay_begin(uint64_t recorded) {
    if (!g_ls_replay_active || s_cycle_replay_active) return 0;
    s_cycle_replay_live = psx_cycle_count;
    psx_cycle_count = recorded;
    s_cycle_replay_active = 1;
    return 1;
}

uint64_t psx_cycle_replay_end(void) {
    uint64_t replayed = psx_cycle_count;
    if (s_cycle_replay_active) {
        psx_cycle_count = s_cycle_replay_live;
        s_cycle_replay_active = 0;
    }
    return replayed;
}

void psx_cycles_watchdog_fire(void) { starvation_watchdog_check(); }
void psx_cycles_pc_sample_fire(void) { starvation_ring_pc_sample(); }

void psx_cyc_batch_discard(void) {
    if (g_psx_cyc_local_acc) *g_psx_cyc_local_acc = 0;
    g_psx_cyc_local_acc = NULL;
    g_psx_cyc_batch = 0;
    g_psx_cyc_batch_limit = 0;
    g_psx_cyc_bb_defer = 0;
}

void psx_cycles_reset_for_boot(void) {
    psx_hr_gpu_hold_depth = 0;
    psx_cyc_batch_discard();
    psx_cycle_count = 0;
    s_devices_synced_cycle = 0;
    psx_next_service_cycle = 0;
    s_next_watchdog = 0;
    s_next_pc_sample = 0;
    psx_next_cycle_sample = 0;
    psx_in_device_service = 0;
}

void psx_scheduler_reset_for_test(void) {
    psx_cycles_reset_for_boot();
    psx_device_service_calls = 0;
    memset(psx_hr_service_requests, 0, sizeof psx_hr_service_requests);
    memset(psx_hr_service_deadlines, 0, sizeof psx_hr_service_deadlines);
    psx_hr_gpu_hold_implicit_services = 0;
    g_plp_cycle_diag = 0;
    g_plp_svc_calls = 0;
    s_hr_deadline_source = PSX_DEADLINE_NONE_YET;
    s_cycle_replay_active = 0;
    s_cycle_replay_live = 0;
}

void psx_cycles_resync_after_restore(CPUState* ctx) {
    psx_hr_gpu_hold_depth = 0;
    psx_cyc_batch_discard();
    s_devices_synced_cycle = psx_cycle_count;
    psx_next_cycle_sample = 0;
    psx_next_service_cycle = 0;
    psx_in_device_service = 0;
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
}
