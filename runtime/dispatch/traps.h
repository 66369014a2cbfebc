/* Traps that translated code, the interpreter and the dispatcher call when
 * guest execution reaches something the translation does not carry on from:
 * BREAK, overflow, misaligned accesses, and jump targets no translation
 * covers. Apart from a few trampolines that can be followed, each ends the
 * run with a report in psx_crash.txt through the one fatal-halt path. */
#ifndef TAMARIND_DISPATCH_TRAPS_H
#define TAMARIND_DISPATCH_TRAPS_H

#include <stdint.h>

#include "cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define PSX_NORETURN __attribute__((noreturn))
#else
#define PSX_NORETURN
#endif

/* Writes text and a newline to psx_crash.txt, then psx_fatal_halt(text). */
PSX_NORETURN void trap_crash(const char* text);
/* trap_crash with a printf-style message. */
PSX_NORETURN void trap_crashf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
PSX_NORETURN void psx_break(CPUState* ctx, uint32_t code, uint32_t pc);
int psx_break_enter_guest_vector(CPUState* ctx, uint32_t pc);
void psx_break_guest_vector_stats(uint32_t out[3]);
PSX_NORETURN void psx_arith_overflow(CPUState* ctx);
PSX_NORETURN void psx_unaligned_access(CPUState* ctx, uint32_t addr, uint32_t pc);
void psx_unknown_dispatch(CPUState* ctx, uint32_t target, uint32_t phys);
void psx_bail_record(uint32_t site_ra, uint32_t site_sp, uint32_t wild_pc, uint32_t guest_sp);
void psx_bail_ledger_top(uint32_t* site_ra, uint32_t* wild_pc, uint32_t* site_sp, uint32_t* guest_sp, uint64_t* count,
                         uint32_t* unique);
void psx_ra_tripwire(CPUState* ctx, uint32_t prev_ra, uint32_t pc, uint32_t site);

extern uint32_t g_bail_first_site_ra, g_bail_first_site_sp, g_bail_first_wild_pc, g_bail_first_guest_sp,
    g_bail_first_frame, g_bail_first_in_exc;
extern uint32_t g_ra_tw_latched, g_ra_tw_site, g_ra_tw_prev_ra, g_ra_tw_pc, g_ra_tw_frame, g_ra_tw_in_exc, g_ra_tw_sp;
extern uint64_t g_sentinel_reach_traps, g_async_rfe_fire_count;
extern uint32_t g_sentinel_reach_async;

/* Tests: forget the cached fail-fast switch, the ledger and the statistics. */
void psx_traps_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
