/* Kernel bless: a translated kernel function may run natively only while its
 * body in guest RAM still equals the ROM bytes it was translated from (patch
 * ranges the game's library rewrites excepted). Verdicts are kept per body
 * and forgotten when anything writes into the kernel. */
#ifndef TAMARIND_VALIDITY_KERNEL_BLESS_H
#define TAMARIND_VALIDITY_KERNEL_BLESS_H

#include <stdint.h>

#include "runtime/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_KBLESS_CAPACITY = 4096 };

extern int kbless_enabled; /* -1 undecided, 0 off, 1 on */
/* The kernel window [g_kbless_lo, g_kbless_lo + g_kbless_span) the bodies
 * lie in, latched with the decision (read only outside this module). A guest
 * store outside it, or while kbless_enabled <= 0, changes no verdict. */
extern uint32_t g_kbless_lo, g_kbless_span;
extern int kbless_paranoid;
extern uint8_t kbless_state[PSX_KBLESS_CAPACITY]; /* 0 untested, 1 blessed, 2 mismatch */
extern uint64_t kbless_native_hits, kbless_verifies, kbless_mismatches, kbless_invalidations, kbless_patch_skips;
extern uint64_t kbless_paranoid_checks, kbless_paranoid_bytes, kbless_paranoid_stale_clean,
    kbless_paranoid_stale_mismatch;

/* Clears every verdict and the latched window; the next query reads the
 * configuration again. Called at boot. */
void psx_kernel_bless_reset_for_boot(void);
int psx_kernel_bless_dispatchable(uint32_t key);
/* 1 when key lies in a patch range whose RAM words differ from the image:
 * the range then runs in the interpreter up to its end. */
int psx_kernel_patch_rewritten_at(uint32_t key);

/* What the dispatcher decides once per row of a kernel key: the key's body
 * record (-1: none, so the full query answers), whether the key lies in a
 * patch range, and the body's verdict byte when a blessed verdict answers at
 * once (bodies checked, not in paranoid mode; null otherwise). Valid while g_kbless_generation keeps the value it had when
 * the check was made: it changes whenever the configuration, the window or
 * the tables may have changed (a decision, a boot, a backend activation). */
typedef struct PsxKernelRowCheck {
    int32_t body;
    uint32_t in_patch_range;
    const uint8_t* blessed;
} PsxKernelRowCheck;
extern uint32_t g_kbless_generation;
PsxKernelRowCheck psx_kernel_bless_row_check(uint32_t key);

/* psx_kernel_bless_dispatchable(key) && !psx_kernel_patch_rewritten_at(key)
 * for a key decided by psx_kernel_bless_row_check: a body already blessed
 * answers with its hit counted, as the full query would. */
static inline int psx_kernel_row_runs_native(const PsxKernelRowCheck* c, uint32_t key) {
    int ok;
    if (c->blessed && *c->blessed == 1) {
        kbless_native_hits++;
        ok = 1;
    } else {
        ok = psx_kernel_bless_dispatchable(key);
    }
    return ok && !(c->in_patch_range && psx_kernel_patch_rewritten_at(key));
}
void psx_kernel_bless_note_range(uint32_t physical, uint32_t length);
/* The store path: a guest store whose first byte is at physical p. */
void psx_kernel_bless_note_store(uint32_t p);
int psx_kernel_patch_range_ends_at(uint32_t physical);
int psx_kernel_patch_cmp(const PsxKernelPatchRange* ranges, uint32_t count, const uint8_t* ram, const uint8_t* rom,
                         uint32_t window_start, uint32_t rom_offset, uint32_t body_start, uint32_t body_end,
                         uint64_t* skip_counter);
int psx_kernel_patch_ends_at(const PsxKernelPatchRange* ranges, uint32_t count, uint32_t address);
/* {entries, clean, mismatch, native_hits, verifies, invalidations, patch_ranges, patch_skips} */
void psx_kernel_bless_stats(uint64_t out[8]);
/* {paranoid, checks, bytes, stale_clean, stale_mismatch} */
void psx_kernel_bless_paranoid_stats(uint64_t out[5]);
int psx_kernel_bless_table_fits(uint32_t* count, uint32_t* capacity);
int psx_kernel_bless_state(void);
void psx_kernel_bless_resync_after_restore(void);
/* Tests: the boot reset plus the counters, which a run never resets. */
void psx_kernel_bless_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
