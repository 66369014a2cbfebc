/* Segment misses: dispatches that reach translated code through another
 * address segment (KUSEG, KSEG0, KSEG1) than its home, logged and counted
 * per address for the debug server and the crash report. */
#ifndef TAMARIND_DYNAMIC_SEGMENT_MISS_H
#define TAMARIND_DYNAMIC_SEGMENT_MISS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { SEGMENT_MISS_LOG = 4096, SEGMENT_MISS_SLOTS = 1024 };

typedef struct PsxSegmentMiss {
    uint64_t seq;
    uint32_t pc, home, ra, sp, frame, kind;
} PsxSegmentMiss;

/* Whether translated code has its entry at exactly that address. */
typedef int (*PsxEntryPredicate)(uint32_t address);

void psx_segment_miss_record(uint32_t pc, uint32_t home, uint32_t ra, uint32_t sp, uint32_t frame);
uint32_t psx_segment_miss_note(uint32_t pc, PsxEntryPredicate is_entry, uint32_t ra, uint32_t sp, uint32_t frame);
uint32_t psx_segment_miss_home(uint32_t pc, PsxEntryPredicate is_entry);
uint64_t psx_segment_miss_total(void);
uint32_t psx_segment_miss_unique(void);
PsxSegmentMiss psx_segment_miss_get(uint32_t index);
const char* psx_segment_miss_kind_name(uint32_t kind);
uint32_t psx_segment_miss_summary(uint32_t* pcs, uint32_t* homes, uint64_t* counts, uint32_t* kinds, uint32_t n);
void psx_segment_miss_reset(void);

#ifdef __cplusplus
}
#endif

#endif
