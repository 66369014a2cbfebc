/* Guest time freeze and uncharged sections. Host-side excursions that run
 * guest code outside the guest's own time (a render pass, a mod's guest
 * call) save the whole cycle-accounting state, let their charges pile up in
 * the counter without stepping any device, and put everything back at the
 * end. An uncharged section is a freeze that can be counted and that thaws
 * into ordinary guest time when it exceeds its cycle limit. Only one freeze
 * or uncharged section is active at a time. */
#ifndef TAMARIND_CORE_CYCLE_FREEZE_H
#define TAMARIND_CORE_CYCLE_FREEZE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t g_psx_guest_time_frozen;  /* a freeze or uncharged section is active */
extern uint32_t g_psx_render_pass_active; /* a render pass runs (set by a freeze) */

/* The cycle-accounting state saved at the beginning, in this order. */
typedef struct PsxCycleFreezeRecord {
    uint64_t cycle_count;
    uint64_t next_service_cycle;
    uint64_t next_cycle_sample;
    uint32_t batch;
    uint32_t batch_limit;
    uint32_t* local_acc;
    uint32_t local_acc_value; /* 0 when local_acc is null */
    uint32_t in_device_service;
    uint32_t bb_defer;
    uint32_t gcs_frac;
    uint32_t gcs_mod_gate_open;
    uint32_t gcs_ram_gate_open;
} PsxCycleFreezeRecord;

typedef void (*PsxFreezeOverrunFn)(void);

/* 1 when the freeze began; 0 for a null record or when one is active.
 * limit 0 = none. */
int psx_cycle_freeze_begin(PsxCycleFreezeRecord* record, uint64_t limit, PsxFreezeOverrunFn overrun);
/* With a null record only the flags are cleared. */
void psx_cycle_freeze_end(PsxCycleFreezeRecord* record);
int psx_cycle_uncharged_begin(PsxCycleFreezeRecord* record, uint64_t limit);
/* Cycles spent in the active uncharged section so far; 0 when none. */
uint64_t psx_cycle_uncharged_counted(void);
/* 1 when guest time was put back; 0 when the section thawed or the record
 * is null. */
int psx_cycle_uncharged_end(PsxCycleFreezeRecord* record);

/* Called whenever the counter reaches the deadline while guest time is
 * frozen (after the scheduler moved the deadline to now + 16,384): tests the
 * freeze's cycle limit and thaws or reports an overrun. */
void psx_cycle_freeze_limit_check(void);

#ifdef __cplusplus
}
#endif

#endif
