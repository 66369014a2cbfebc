/* Frame headroom counters: about 120 running totals of other subsystems,
 * recorded once per host frame as per-frame increments in a ring of 4,096
 * records of 125 words (sequence, frame, cycles, two reset words, counters). */
#ifndef TAMARIND_DEBUG_HEADROOM_H
#define TAMARIND_DEBUG_HEADROOM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { PSX_HEADROOM_COUNTERS = 120, PSX_HEADROOM_WORDS = 125 };

extern const char* const psx_headroom_field_names[PSX_HEADROOM_COUNTERS];

void psx_headroom_totals(uint64_t out[PSX_HEADROOM_WORDS]);
void psx_headroom_record_frame(void);
uint64_t psx_headroom_sequence(void);
int psx_headroom_get(uint64_t seq, uint64_t out[PSX_HEADROOM_WORDS]);
int psx_headroom_enabled(void);
/* Tests: an empty ring and zero previous totals. */
void psx_headroom_reset_for_test(void);

#ifdef __cplusplus
}
#endif

#endif
