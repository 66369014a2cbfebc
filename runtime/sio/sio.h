/* The serial port (controllers and memory cards) as the bus, the scheduler
 * and the interrupt controller see it. */
#ifndef TAMARIND_SIO_H
#define TAMARIND_SIO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Registers by exact address: 0x1F801040 data (reading clears status bit 1),
 * 0x1F801044 status, 0x1F801048 mode, 0x1F80104A control, 0x1F80104E baud,
 * 0x1F801058/0x1F80105A/0x1F80105E the second port's mode, control, baud.
 * Other addresses read 0 and ignore writes. */
uint32_t sio_read(uint32_t address);
void sio_write(uint32_t address, uint32_t value);
/* Paced model step; the bus calls it with 0 before reading I_STAT so a
 * pending serial interrupt becomes visible. */
void sio_tick(uint32_t cycles);
/* Scheduler step by n guest cycles; may raise interrupt line 7. */
void sio_advance(uint32_t n);
/* Cycles to the next interrupt-producing event; 0xFFFFFFFF when none or when
 * bit 7 of mask is clear. */
uint32_t sio_cycles_to_irq(uint32_t mask);
uint32_t sio_get_seq(void);
int sio_card_protocol_active(void);
/* Told of every I_MASK write by the bus. */
void sio_card_handoff_on_imask(uint32_t old_mask, uint32_t new_mask);
/* Card write verifier; 1 when it matched and disarmed. */
int card_data_writes_check(uint32_t address, uint32_t value, int width);

/* 1 while a memory-card transfer asks presents to wait. */
int sio_hold_present_for_card(void);

#ifdef __cplusplus
}
#endif

#endif
