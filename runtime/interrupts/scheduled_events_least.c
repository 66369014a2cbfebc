/* Smallest working form of the scheduled interrupt sources (vertical blank
 * and sound-processor sample events): nothing is ever scheduled. The
 * vertical-blank event Part replaces this file. */
#include "runtime/interrupts/interrupts.h"

void interrupts_service_scheduled_events(void) {}
uint32_t interrupts_cycles_to_vblank(void) { return 0xFFFFFFFFu; }
void interrupts_advance_cycles(uint32_t n) { (void)n; }
uint32_t psx_spu_sample_event_cycles_to_next(void) { return 0xFFFFFFFFu; }
void psx_spu_sample_event_service(void) {}
