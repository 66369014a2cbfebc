/* The three root counters as the bus and the scheduler see them. Registers
 * at 0x1F801100..0x1F80112F: count (+0), mode (+4), target (+8) per counter,
 * 16 bytes apart. Counter n raises interrupt line 4 + n.
 *
 * The counters are never ticked one cycle at a time: the scheduler advances
 * them by batches of system cycles and asks how far away their next
 * interrupt is. */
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
/* Cycles to the earliest interrupt of a counter whose line (4 + n) is set in
 * mask; 0 = due now, 0xFFFFFFFF = never. */
uint32_t timers_cycles_to_irq(uint32_t mask);
/* Machine-state arrays, three elements each. modes: bits 0..12 the mode,
 * bit 16 the one-shot latch, bits 17..18 the delayed-reset hold (0..2).
 * toggles: 0 or 1; fracs: below the counter's clock divider. The set
 * answers 1 when applied, 0 (nothing changed) for values the validator
 * refuses. */
void timers_get_snapshot(uint16_t counts[3], uint32_t modes[3], uint16_t targets[3], uint32_t toggles[3],
                         uint32_t fracs[3]);
int timers_set_snapshot(const uint16_t counts[3], const uint32_t modes[3], const uint16_t targets[3],
                        const uint32_t toggles[3], const uint32_t fracs[3]);
/* 1 when the arrays hold values a running counter can have: toggles 0 or
 * 1, holds 0..2, no mode bits beyond those listed, remainders below the
 * counter's clock divider. */
int timers_snapshot_validate(const uint16_t counts[3], const uint32_t modes[3], const uint16_t targets[3],
                             const uint32_t toggles[3], const uint32_t fracs[3]);
/* Any output may be null; n > 2 writes nothing. */
void timers_get_debug(uint32_t n, uint16_t* count, uint16_t* target, uint32_t* mode, uint64_t* irq_count);
/* A coarse whole-frame step; the scheduler uses timers_advance instead. */
void timers_tick(uint32_t cycles);

#ifdef __cplusplus
}
#endif

#endif
