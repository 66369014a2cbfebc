/* Smallest form of the vertical-blank clock as its readers see it: the time
 * since the last vertical blank, kept by whoever schedules vertical blanks.
 * The interrupt controller replaces this file. */
#include <stdint.h>

static uint32_t s_cycles_since_vblank;

uint32_t interrupts_get_cycles_since_vblank(void) { return s_cycles_since_vblank; }
void interrupts_set_cycles_since_vblank(uint32_t cycles) { s_cycles_since_vblank = cycles; }
