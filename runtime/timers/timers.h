/* The three root counters as the bus and the scheduler see them. Registers
 * at 0x1F801100..0x1F80112F. */
#ifndef TAMARIND_TIMERS_H
#define TAMARIND_TIMERS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void timers_init(void);
uint32_t timers_read(uint32_t address);
void timers_write(uint32_t address, uint32_t value);
void timers_advance(uint32_t cycles);             /* may raise lines 4..6 */
uint32_t timers_cycles_to_irq(uint32_t mask);     /* 0xFFFFFFFF = never */

#ifdef __cplusplus
}
#endif

#endif
