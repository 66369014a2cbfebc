/* The interrupt controller's scheduled events: the vertical-blank source and
 * the sound processor's sample events, as the device scheduler sees them. */
#ifndef TAMARIND_INTERRUPTS_H
#define TAMARIND_INTERRUPTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raises every vertical blank that is due. */
void interrupts_service_scheduled_events(void);
/* Cycles to the next vertical blank; 0 when one is due. */
uint32_t interrupts_cycles_to_vblank(void);
/* Adds n cycles to the time since the last vertical blank, then runs the
 * scheduled events. */
void interrupts_advance_cycles(uint32_t n);
/* Sample-event source of the deadline computation; 0xFFFFFFFF = none. */
uint32_t psx_spu_sample_event_cycles_to_next(void);
/* Called after every device step of the scheduler. */
void psx_spu_sample_event_service(void);

#ifdef __cplusplus
}
#endif

#endif
