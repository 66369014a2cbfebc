/* A per-call-site cache in front of the question "do these RAM ranges still
 * hold the bytes the translated code came from": a site whose ranges were
 * checked once and not written since gets its answer from one page
 * generation sum per range. */
#ifndef TAMARIND_VALIDITY_STATIC_VALIDITY_H
#define TAMARIND_VALIDITY_STATIC_VALIDITY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One per call site, owned by the caller (zero-initialised). */
typedef struct PsxStaticValidityCache {
    const uint32_t* ranges;
    uint32_t count;
    uint64_t revision;
    uint64_t gen_sum;
    uint32_t ram_mask;
    uint32_t result;
} PsxStaticValidityCache;

typedef struct PsxStaticCallStats {
    uint64_t calls, hits, slow_checks, entries_flagged, entries_clear;
} PsxStaticCallStats;

/* ranges: count pairs of {guest address, length}. */
int psx_static_code_valid(PsxStaticValidityCache* cache, const uint32_t* ranges, uint32_t count);
void psx_static_call_get_stats(PsxStaticCallStats* out);
void psx_static_call_note_entry(int flag);
void psx_static_validity_reset(void);

#ifdef __cplusplus
}
#endif

#endif
