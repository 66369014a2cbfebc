/* Interrupt state across snapshots, and delivery diagnostics: where a
 * snapshot may be taken, the host calls that make a point unsafe, the reset
 * and partial put-back of the delivery state after a restore, and the
 * counters and per-delivery context ring that record every delivery. */
#ifndef TAMARIND_DISPATCH_IRQ_SNAPSHOT_H
#define TAMARIND_DISPATCH_IRQ_SNAPSHOT_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Snapshot safety ----------------------------------------------------- */

int psx_irq_resume_context_snapshot_safe_at(uint32_t pc);
int psx_irq_resume_context_snapshot_safe(void);
uint32_t psx_irq_resume_context_snapshot_site(void);
uint32_t psx_irq_resume_context_snapshot_pc(void);

/* Nesting of host calls that run guest code; no snapshot while nonzero. */
void psx_snapshot_host_call_begin(void);
void psx_snapshot_host_call_end(void); /* not below 0 */
void psx_snapshot_host_call_reset(void);
uint32_t psx_snapshot_host_call_depth(void);
void psx_snapshot_host_call_restore(uint32_t depth);

/* ---- Resume latches and check history -------------------------------------- */

uint32_t psx_compiled_irq_resume_pc(void);
uint32_t psx_last_irq_check_pc(void);
uint64_t psx_last_irq_check_cycle(void);
uint64_t psx_interrupt_total_checks(void);
uint32_t psx_interrupt_fast_maintenance(void);
/* Nonzero word-aligned pc: both the compiled resume pc and the last check
 * pc become pc. */
void psx_irq_arm_compiled_resume_pc(uint32_t pc);
void psx_irq_clear_resume_latches(void);

/* ---- Restore --------------------------------------------------------------- */

typedef struct PsxIrqResumeTiming {
    uint64_t cooldown_until;
    uint32_t last_sio_seq_seen;
    uint64_t last_sio_progress_cycle;
    uint32_t defer_switch_from;
    uint32_t defer_switch_target;
    uint32_t defer_switch_pending;
} PsxIrqResumeTiming;

/* Supplied by the machine-state image loader; null does nothing. */
void interrupts_resume_timing_set(const PsxIrqResumeTiming* record);
void interrupts_resume_timing_get(PsxIrqResumeTiming* record);
/* After a state load, a rewind step or a self-check load. */
void interrupts_resync_after_restore(void);

/* ---- Diagnostics ------------------------------------------------------------ */

#define PSX_IRQCTX_RING_SIZE 4096u

typedef struct PsxIrqCtxRecord {
    uint64_t seq;
    uint64_t entry_cycle;
    uint32_t frame;
    uint32_t i_stat;
    uint32_t i_mask;
    uint32_t sr;
    uint32_t word_80079d44;
    uint32_t cdrom_dma_active;
    uint32_t vblank;
    uint32_t dma_exec_depth;
    uint32_t resume_candidate;
    uint32_t epc;
    uint32_t exit_pc;
    uint32_t escape_reason;
    uint32_t same_thread;
    uint32_t restored;
    uint32_t v0_exit, v0_saved;
    uint32_t v1_exit, v1_saved;
    uint32_t ra_exit, ra_saved;
    uint32_t restores;
    uint32_t sp_entry;
    uint32_t dirty_site;
    uint64_t exit_cycle;
} PsxIrqCtxRecord;

extern PsxIrqCtxRecord g_irqctx_ring[PSX_IRQCTX_RING_SIZE];
extern uint64_t g_irqctx_seq;
extern uint64_t g_irq_deliver_count, g_vblank_deliver_count, g_cdrom_deliver_count;
extern uint64_t g_exc_exits_total, g_exc_cycles_total;
extern uint64_t g_exc_src_deliveries[12], g_exc_src_cycles[12];
extern uint64_t g_nestgate_depth, g_nestgate_rfepend, g_nestgate_escreason, g_nestgate_iec;
extern uint64_t s_need_defer, s_need_irq, s_skip_none, s_skip_sr, s_skip_cooldown, s_skip_nested;
extern uint64_t s_irq_path_entry, s_irq_path_fast_sr, s_irq_path_fast_none, s_irq_path_eval;

/* Delivery recording, called by the interrupt delivery: open at entry
 * (returns the record's sequence number), the handler's start, each register
 * restore during it, and the exit. */
uint64_t psx_irqctx_open(CPUState* ctx);
void psx_irqctx_before_handler(uint64_t seq, uint32_t candidate, uint32_t epc);
void psx_irqctx_note_restore(uint64_t seq);
void psx_irqctx_exit(uint64_t seq, const CPUState* ctx, const uint32_t saved_gpr[32], uint32_t reason,
                     uint32_t same_thread, uint32_t restored);

void psx_get_freeze_diag(uint64_t* total_checks, uint32_t* dispatch_count, uint32_t* in_exception,
                         uint32_t* cooldown_left, uint64_t* entries_total, uint64_t* reentry_blocks);
void psx_interrupt_delivery_diag(uint64_t* need_defer, uint64_t* need_irq, uint64_t* skip_none, uint64_t* skip_sr,
                                 uint64_t* skip_cooldown, uint64_t* skip_nested);
void psx_interrupt_check_path_diag(uint64_t* path_entry, uint64_t* fast_sr, uint64_t* fast_none,
                                   uint64_t* total_checks, uint64_t* path_eval, uint64_t* deliveries);
void interrupts_log_last_vblank_irqctx(const char* tag);
uint64_t interrupts_cosim_hash(uint64_t seed);
void interrupts_cosim_dump(uint32_t* cycles_since_vblank, uint32_t* in_exception);

/* ---- Delivery state the restore and the diagnostics reach (the interrupt
 * delivery owns it) ----------------------------------------------------------- */

uint64_t psx_irq_cooldown_until(void);
void psx_irq_deferred_switch_get(uint32_t* from, uint32_t* target, uint32_t* pending);
void psx_irq_deferred_switch_put(uint32_t from, uint32_t target, uint32_t pending);
void psx_irq_cooldown_put(uint64_t until);
/* Step two of the restore: the delivery's own state back to idle. */
void psx_irq_delivery_reset_after_restore(void);

/* Snapshot state, rings and delivery counters back to program start. */
void psx_irq_snapshot_reset(void);

#ifdef __cplusplus
}
#endif

#endif
