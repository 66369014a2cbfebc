/* Guest time: the 64-bit guest cycle counter, the next device deadline, the
 * device event scheduler and the batching state of the cycle charges.
 *
 * Translated code charges its cycles with the inline routines of
 * psx_cycle_charge.h; when a charge carries the counter to or past the
 * deadline the scheduler steps the devices, in chunks that end exactly on the
 * next device event, in the order of its device table (the machine's: serial
 * port, CD-ROM, DMA, root counters, vertical blank, sound-processor sample
 * events). The deadline is at
 * most 16,384 cycles ahead, so devices lag the counter by less than that, and
 * every I/O access first brings them up to now (psx_devices_mmio_sync).
 * Everything here runs on the emulation thread only. */
#ifndef TAMARIND_PSX_CYCLES_H
#define TAMARIND_PSX_CYCLES_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PSX_DEADLINE_CAP 0x4000u /* the deadline is never further ahead */

/* ---- Counter and deadline ------------------------------------------------ */

extern uint64_t psx_cycle_count;        /* the machine's "now" */
extern uint64_t psx_next_service_cycle; /* next device deadline; 0 = service at the next charge */
/* 1 while devices are being stepped: charges then only add to the counter
 * and a nested service request returns at once. */
extern uint32_t psx_in_device_service;
extern uint32_t g_event_step_conservative; /* step devices one cycle at a time */

/* ---- Batching state of the charges ---------------------------------------- */

extern uint32_t g_psx_cyc_batch;       /* charged but not yet added to the counter */
extern uint32_t g_psx_cyc_batch_limit; /* size the batch may reach before it is added */
/* A private accumulator running code may publish; null when none (nothing in
 * this system publishes one, but every routine honours it). Publishing one
 * calls psx_irq_check_request() (psx_irq_check.h): no interrupt check stays
 * inline while one is published. */
extern uint32_t* g_psx_cyc_local_acc;
/* Nesting depth of running translated functions; while positive the
 * batching charge holds every unscaled charge back. */
extern int32_t g_psx_cyc_bb_defer;
extern uint32_t g_psx_gcs_recip_q16; /* 1 / guest cycle scale in Q16; 0x10000 = no scaling */
extern uint32_t g_psx_gcs_frac;      /* fraction carried between scaled charges */
extern uint32_t g_psx_gcs_batch;     /* the batching charge may batch scaled charges */
extern uint32_t g_psx_last_fn_entry; /* guest entry of the translated function last entered */

/* ---- Scheduler ------------------------------------------------------------- */

/* Deadline source codes (psx_devices_deadline_source, psx_hr_service_deadlines). */
enum {
    PSX_DEADLINE_VBLANK = 0,
    PSX_DEADLINE_TIMERS = 1,
    PSX_DEADLINE_CDROM = 2,
    PSX_DEADLINE_DMA = 3,
    PSX_DEADLINE_SIO = 4,
    PSX_DEADLINE_SPU_SAMPLE = 5,
    PSX_DEADLINE_CAPPED = 6,      /* no source within 16,384 cycles */
    PSX_DEADLINE_CYCLE_SAMPLE = 7,
    PSX_DEADLINE_NONE_YET = 8,
    PSX_DEADLINE_EARLY = 9        /* service requests while the deadline was 0 or ahead */
};

/* Service request causes (psx_hr_service_requests). */
enum {
    PSX_SERVICE_CHARGE = 0,
    PSX_SERVICE_DMA = 1, /* the DMA controller asked, or a GPU hold is in force */
    PSX_SERVICE_MMIO = 2,
    PSX_SERVICE_OTHER = 3
};

/* Steps the devices from where they were last stepped up to now, runs the
 * scheduled events after every chunk and computes the next deadline. */
void psx_devices_service_to_now(void);
void psx_devices_service_to_now_cause(int cause);
/* Computes, stores and returns the deadline. */
uint64_t psx_devices_recompute_deadline(void);
/* Which source set the current deadline (PSX_DEADLINE_*). */
uint32_t psx_devices_deadline_source(void);
/* The out-of-line charge used under load/store replay and conservative
 * stepping. */
void psx_advance_cycles_slow(uint32_t n);
/* Before every I/O register access: flushes held-back cycles and steps the
 * devices to now. */
void psx_devices_mmio_sync(void);
/* After an I/O register write (the bus calls it): when the write changed a
 * device and brought its next event nearer than the deadline, the deadline
 * moves there. */
void psx_devices_io_written(void);
/* Exact guest time: the counter plus everything charged but not flushed. */
uint64_t psx_get_cycle_count(void);
static inline uint64_t psx_cycle_count_exact(void) {
    return psx_cycle_count + g_psx_cyc_batch + (g_psx_cyc_local_acc ? *g_psx_cyc_local_acc : 0u);
}
/* Cycles until the next event the guest can observe while it waits (events
 * on enabled lines, sample events only when line 9 is enabled); at least 1. */
uint32_t psx_idle_cycles_to_next_observable_event(void);
/* The cycle up to which the devices have been stepped (at most the counter
 * outside device service). */
uint64_t psx_devices_synced_cycle(void);
/* Cycles until the nearest event that would raise an enabled interrupt;
 * 0xFFFFFFFF when none. */
uint32_t cycles_to_next_event(void);
/* Reads PSX_EVENT_STEP_CONSERVATIVE once ("1..." turns it on). */
void psx_event_step_conservative_env_init(void);
/* Cycle replay for the overlay shadow comparison; begin works only under
 * load/store replay and not twice. End returns the replayed time. */
int psx_cycle_replay_begin(uint64_t recorded);
uint64_t psx_cycle_replay_end(void);
void psx_cycles_watchdog_fire(void);
void psx_cycles_pc_sample_fire(void);
void psx_cycles_reset_for_boot(void);
/* Tests: the boot reset plus what a run never resets (the diagnostic totals,
 * the last deadline source, an unfinished cycle replay). */
void psx_scheduler_reset_for_test(void);
/* Drops cycles held back by batching and block deferral without charging
 * them (boot, restore, and escapes that abandon native frames). */
void psx_cyc_batch_discard(void);
/* After a state load: keeps the counter and resynchronises the scheduler
 * around it (batches dropped, devices synced to now, deadline and sample
 * disarmed). psx_cycles_resync_after_restore (runtime/dispatch) does this and
 * the rest of the machine. */
void psx_cycles_resync_to_now(void);

/* Periodic cycle-sample callback (the guest cycle profile installs it). */
typedef void (*PsxCycleSampleHook)(uint64_t now, uint32_t periods, uint64_t due);
extern PsxCycleSampleHook psx_cycle_sample_hook;
extern uint32_t psx_cycle_sample_period; /* 0 disables the callback */
extern uint64_t psx_next_cycle_sample;   /* 0 = not armed */

/* Diagnostics read by the headroom report and the debug server. */
extern uint64_t psx_device_service_calls;
extern uint64_t psx_hr_service_requests[4];
extern uint64_t psx_hr_service_deadlines[10];
extern uint64_t psx_hr_gpu_hold_implicit_services;
extern uint32_t psx_hr_gpu_hold_depth; /* raised by the DMA controller around GPU transfers */
extern uint32_t g_plp_cycle_diag;
extern uint64_t g_plp_svc_calls;
/* While g_plp_cycle_diag is set: device steps, cycles stepped, and the
 * longest step (the post-load probe reads and resets it). */
extern uint64_t g_plp_adv_calls, g_plp_adv_sum;
extern uint32_t g_plp_adv_max_chunk;

/* Event answers kept between deadline computations. The machine wiring
 * names the deadline sources whose machine entries answer the same until
 * they are stepped or their device notes a change
 * (psx_scheduler_set_settled_sources); every device function
 * that can change such an answer outside stepping (register accesses,
 * resets, restores, host requests) calls psx_devices_note_change. */
extern uint32_t g_psx_settled_valid;
static inline void psx_devices_note_change(void) { g_psx_settled_valid = 0; }
/* 1 (default) uses the kept answers, 0 always asks, 2 asks as well and
 * counts the kept answers that differ (g_psx_settled_mismatches). */
extern uint32_t g_psx_settled_cache;
extern uint64_t g_psx_settled_mismatches;
extern uint64_t g_psx_settled_uses; /* steppings that started from kept answers */

/* The devices the scheduler drives come from its device table
 * (runtime/core/machine_tables.h), which the machine wiring fills. */

#ifdef __cplusplus
}
#endif

#endif
