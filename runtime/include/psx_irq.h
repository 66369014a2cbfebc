/* Interrupt lines: 0 vertical blank, 1 GPU, 2 CD-ROM, 3 DMA, 4..6 root
 * counters, 7 controller and memory-card port, 9 sound processor. */
#ifndef TAMARIND_PSX_IRQ_H
#define TAMARIND_PSX_IRQ_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

extern uint32_t i_stat;
extern uint32_t i_mask;

/* Sets I_STAT bit (line & 31), updates the CPU's pending-interrupt line and
 * notes (line, note) in the device trace. */
void psx_irq_raise(int line, int note);

#ifdef __cplusplus
}
#endif

#endif
