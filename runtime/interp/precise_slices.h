/* What the exit report reads of precise slices: how often a slice fired and
 * took an interrupt, the dirty instructions run, and the last slice exit. */
#ifndef TAMARIND_INTERP_PRECISE_SLICES_H
#define TAMARIND_INTERP_PRECISE_SLICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PsxPreciseSliceDiag {
    uint64_t slice_fired;
    uint64_t slice_irq_taken;
    uint64_t dirty_insns;
    uint32_t exit_pc;
    uint32_t reason;
    uint32_t iteration;
    uint32_t dispatchable;
    uint32_t dirty;
    uint32_t in_text;
    uint32_t wanted;
} PsxPreciseSliceDiag;

void psx_precise_slice_diag(PsxPreciseSliceDiag* out);

#ifdef __cplusplus
}
#endif

#endif
