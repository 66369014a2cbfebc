/* Smallest working form of the root counters: stopped counters that read 0
 * and never interrupt. The root-counter module replaces this file. */
#include "runtime/timers/timers.h"

void timers_init(void) {}
uint32_t timers_read(uint32_t address) { (void)address; return 0; }
void timers_write(uint32_t address, uint32_t value) { (void)address; (void)value; }
void timers_advance(uint32_t cycles) { (void)cycles; }
uint32_t timers_cycles_to_irq(uint32_t mask) { (void)mask; return 0xFFFFFFFFu; }
