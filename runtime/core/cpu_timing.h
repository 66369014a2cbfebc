/* The guest CPU's timing model beyond one cycle per instruction: timed
 * loads with the load-delay overlap (absorb counters), device wait cycles by
 * region, the polling surcharge, and the multiply/divide and GTE interlocks.
 * The pipeline state lives in the CPU context (muldiv_ready_cycle,
 * gte_ready_cycle, load_absorb..load_pending_absorb). Translated code charges
 * fixed block costs instead; these entry points serve the interpreter,
 * compiled overlay shards and the vertical-blank query shortcut. */
#ifndef TAMARIND_CORE_CPU_TIMING_H
#define TAMARIND_CORE_CPU_TIMING_H

#include <stdint.h>

#include "cpu_state.h"
#include "psx_cycle_charge.h"

#ifdef __cplusplus
extern "C" {
#endif

/* PSX_LOAD_DELAY: -1 unread, 0 off, 1 on. */
extern int32_t g_psx_load_delay;
/* Loads served by the direct RAM path: [0] bytes, [2] LWC2 words. */
extern uint64_t psx_hr_runtime_fast_loads[3];

/* PSX_POLL_PROOF: -1 unread, else the surcharge of a timed RAM load. */
extern int32_t g_psx_poll_proof;

int psx_load_delay_enabled(void);
uint32_t psx_poll_proof_cycles(void);
/* Timed loads: address aligned to the access size; target register 0..31;
 * dep_mask bit r = register r's absorb counter is cleared. */
uint32_t psx_cyc_load_word_slow(CPUState* ctx, uint32_t address, uint32_t target, uint32_t dep_mask);
uint32_t psx_cyc_load_half_slow(CPUState* ctx, uint32_t address, uint32_t target, uint32_t dep_mask);
uint32_t psx_cyc_load_byte(CPUState* ctx, uint32_t address, uint32_t target, uint32_t dep_mask);
void psx_cyc_load_word_timing_only(CPUState* ctx, uint32_t address, uint32_t target, uint32_t dep_mask);
/* The word for LWC2; the caller has stalled on the GTE and done the
 * instruction step. */
uint32_t psx_cyc_lwc2_read(CPUState* ctx, uint32_t address);

#define PSX_DIV_LATENCY 37u /* DIV and DIVU */

uint32_t psx_mult_latency_s(int32_t operand);
uint32_t psx_mult_latency_u(uint32_t operand);
void psx_muldiv_set(CPUState* ctx, uint32_t latency);
void psx_muldiv_stall(CPUState* ctx);
void psx_gte_stall(CPUState* ctx);
void psx_gte_read(CPUState* ctx, uint32_t target);

/* GTE command latency minus one, by command number. */
extern const uint8_t PSX_GTE_LAT_M1[64];

/* Latency of a command word minus one, from bits 0-5. */
static inline uint32_t psx_gte_cmd_latency(unsigned command) { return PSX_GTE_LAT_M1[command & 0x3Fu]; }

/* psx_gte_set for every state, held-back cycles included. */
int64_t psx_gte_set_slow(CPUState* ctx, unsigned latency);

/* Starts the busy time: waits for the previous command, then the scaled
 * latency after now becomes the context's GTE ready cycle; returns the
 * scaled latency. Runs after every GTE command, so the usual state (no
 * cycles held back) is handled here and the rest out of line. The scale is
 * read after the wait, whose device service may change it. */
static inline int64_t psx_gte_set(CPUState* ctx, unsigned latency) {
    if (g_psx_cyc_batch || (g_psx_cyc_local_acc && *g_psx_cyc_local_acc)) return psx_gte_set_slow(ctx, latency);
    uint64_t now = psx_cycle_count;
    if (now < ctx->gte_ready_cycle) {
        uint32_t wait = (uint32_t)(ctx->gte_ready_cycle - now);
        if (wait) psx_cyc_add(wait);
        now = psx_cycle_count;
    }
    uint32_t l = g_psx_gcs_recip_q16 != PSX_GCS_UNITY ? psx_cyc_scale(latency) : latency;
    ctx->gte_ready_cycle = now + l;
    return (int64_t)l;
}

/* Tests: forget the cached environment switches. */
void psx_cpu_timing_reset_env_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
