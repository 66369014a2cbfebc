/* Smallest working form of the serial port with its pads and memory cards:
 * no controller or card answers, the transmitter always reports ready so
 * guest pollers move on, no interrupt is ever scheduled, no card file is
 * loaded (nothing to flush) and no card transfer asks a present to wait.
 * The serial-port module replaces this file. */
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"

uint32_t sio_read(uint32_t address) {
    /* Status: TX ready (bit 0) and TX finished (bit 2). */
    return address == 0x1F801044u ? 0x5u : 0u;
}
void sio_write(uint32_t address, uint32_t value) { (void)address; (void)value; }
void sio_tick(uint32_t cycles) { (void)cycles; }
void sio_advance(uint32_t n) { (void)n; }
uint32_t sio_cycles_to_irq(uint32_t mask) { (void)mask; return 0xFFFFFFFFu; }
uint32_t sio_get_seq(void) { return 0; }
int sio_card_protocol_active(void) { return 0; }
void sio_card_handoff_on_imask(uint32_t old_mask, uint32_t new_mask) { (void)old_mask; (void)new_mask; }
int card_data_writes_check(uint32_t address, uint32_t value, int width) {
    (void)address; (void)value; (void)width;
    return 0;
}
int sio_hold_present_for_card(void) { return 0; }
void memcard_flush_all(void) {}
