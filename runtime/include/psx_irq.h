/* Interrupt lines: 0 vertical blank, 1 GPU, 2 CD-ROM, 3 DMA, 4..6 root
 * counters, 7 controller and memory-card port, 9 sound processor.
 * I_STAT (0x1F801070) and I_MASK (0x1F801074) live in the bus module; only
 * bits 0..10 are significant. */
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

/* Recomputes Cause bit 10 (IP2) from I_STAT & I_MASK & 0x7FF; no other Cause
 * bit changes. The bus calls it after every I_STAT or I_MASK write. */
void psx_irq_refresh_cause_ip2(void);

/* Installs the guest Cause register (COP0 13 of the CPU context); null
 * disables the IP2 update. Called once by start-up. */
void psx_irq_set_cause_ptr(uint32_t* cause);

/* Nonzero while the guest's exception handler runs. */
int psx_get_in_exception(void);

#ifdef __cplusplus
}
#endif

#endif
