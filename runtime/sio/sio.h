/* The serial port (controllers and memory cards) as the bus, the scheduler,
 * the interrupt controller and the machine-state image see it. The pads'
 * host interface is in sio_pads.h, the diagnostics in sio_diag.h. */
#ifndef TAMARIND_SIO_H
#define TAMARIND_SIO_H

#include <stdint.h>

#include "runtime/sio/card_diag.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Power-on state of the port, its pads and card transfers. The multitap,
 * port-swap and legacy settings, the port device kinds and the diagnostics
 * are kept. Returns 0. */
int sio_init(void);
/* Everything back to process start: sio_init plus the settings, device
 * kinds, switches and diagnostics it keeps (test fixtures and a new run). */
void sio_reset_all(void);

/* Registers by exact address: 0x1F801040 data (reading clears status bit 1),
 * 0x1F801044 status, 0x1F801048 mode, 0x1F80104A control, 0x1F80104E baud,
 * 0x1F801058/0x1F80105A/0x1F80105E the second port's mode, control, baud.
 * Other addresses read 0 and ignore writes. */
uint32_t sio_read(uint32_t address);
void sio_write(uint32_t address, uint32_t value);
/* A register's stored value with no side effect (the data and status
 * registers read as sio_peek_rx_data and sio_peek_stat). */
uint32_t sio_read_register(uint32_t address);
/* Walks the byte pipeline by cycles (when positive), then steps the deferred
 * interrupt countdown; the bus calls it with 0 before reading I_STAT. */
void sio_tick(uint32_t cycles);
void sio_tick_quantum(void);
/* Scheduler step by n guest cycles; may raise interrupt line 7. */
void sio_advance(uint32_t n);
/* Cycles to the next port event; 0xFFFFFFFF when none or when bit 7 of mask
 * is clear. */
uint32_t sio_cycles_to_irq(uint32_t mask);
/* The pipeline walk itself (budget in guest cycles). */
void sio_pace_walk(int32_t budget);

/* Side-effect-free register views for diagnostics. */
uint16_t sio_peek_stat(void);
uint16_t sio_peek_ctrl(void);
uint8_t sio_peek_rx_data(void);
int32_t sio_peek_ack_visible_reads(void);

/* Card traffic as other modules see it. */
uint32_t sio_get_seq(void);
int sio_card_protocol_active(void);
int sio_hold_present_for_card(void);
/* Told of every I_MASK write by the bus. */
void sio_card_handoff_on_imask(uint32_t old_mask, uint32_t new_mask);
/* Card flag byte of card 0 or 1 (0x08 until a write completed); -1 else. */
int sio_card_flag(int card);
/* A native card service wrote the card: its flag becomes 0. */
void sio_card_mark_written(int card);
/* The card images were swapped under a running transfer: transfers in
 * progress are marked stale, then the registered hook runs. */
void sio_cards_replaced(void);
void sio_set_cards_replaced_hook(void (*hook)(void));

/* Guest context the port records in its diagnostics, installed by the
 * execution or host layer (any entry may be null). */
typedef struct SioContextHooks {
    uint32_t (*current_func)(void);   /* guest function running now */
    uint32_t (*last_store_pc)(void);  /* guest PC of the latest store */
    void (*debug_poll)(void);         /* lets the debug server answer */
    void (*event)(int kind, uint32_t detail, uint32_t value); /* event ring */
} SioContextHooks;
void sio_set_context_hooks(const SioContextHooks* hooks);

/* ---- Snapshot block (790 bytes; four older, shorter layouts read) ------- */

uint32_t sio_snapshot_bytes(void);
/* buf must hold sio_snapshot_bytes() bytes. */
void sio_snapshot_write(uint8_t* buf);
/* 1 when the whole block is one this reader accepts (length and every field
 * in range); nothing is changed either way. */
int sio_snapshot_validate(const uint8_t* buf, uint32_t len);
/* Restores the block after validating all of it; 0 (nothing changed) for a
 * block sio_snapshot_validate refuses. */
int sio_snapshot_read(const uint8_t* buf, uint32_t len);
/* 1 when a block sio_snapshot_validate accepts holds a memory-card transfer
 * in flight (the live one or one a port switch parked), as
 * sio_card_protocol_active would answer once it is restored. */
int sio_snapshot_card_transfer_active(const uint8_t* buf, uint32_t len);
/* Why the last validation refused a block (a short English phrase), or null
 * when it was accepted. */
const char* sio_snapshot_last_error(void);
/* Running length at the end of each section: registers, pads, memory card,
 * timing, peripherals (16, 56, 493, 551, 790). */
void sio_snapshot_section_ends(uint32_t out[5]);

#ifdef __cplusplus
}
#endif

#endif
