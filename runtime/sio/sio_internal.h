/* State shared by the serial port's own files (port, pads, cards, snapshot,
 * diagnostics). Nothing outside runtime/sio includes this. */
#ifndef TAMARIND_SIO_INTERNAL_H
#define TAMARIND_SIO_INTERNAL_H

#include <stdint.h>

#include "runtime/sio/sio.h"
#include "runtime/sio/sio_diag.h"
#include "runtime/sio/sio_pads.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SIO_STAT_TX_READY 0x0001u
#define SIO_STAT_RX_READY 0x0002u
#define SIO_STAT_TX_IDLE 0x0004u
#define SIO_STAT_ACK 0x0080u
#define SIO_STAT_IRQ 0x0200u
#define SIO_CTRL_TX_ENABLE 0x0001u
#define SIO_CTRL_SELECT 0x0002u
#define SIO_CTRL_ACK 0x0010u
#define SIO_CTRL_RESET 0x0040u
#define SIO_CTRL_ACK_IRQ 0x1000u
#define SIO_CTRL_PORT 0x2000u

#define SIO_BYTE_CYCLES 1088
#define SIO_ACK_CYCLES 170
#define SIO_SYNC_ACK_CYCLES (SIO_BYTE_CYCLES + SIO_ACK_CYCLES)
#define SIO_PAD_REPLY_MAX 34
#define MC_SECTOR_BYTES 128
#define MC_SECTORS 1024

/* ---- Port registers and byte pipeline ---------------------------------- */
extern uint8_t sio_tx_data, sio_rx_data;
extern uint16_t sio_stat, sio_mode, sio_ctrl, sio_baud, sio1_mode, sio1_ctrl, sio1_baud;
extern uint32_t sio_shift_active;
extern uint8_t sio_shift_byte;
extern int32_t sio_shift_remaining;
extern uint32_t sio_shift_ack_irq_en;
extern uint32_t sio_tx_buffered;
extern uint8_t sio_tx_buffer;
extern uint32_t sio_tx_buffer_ack_irq_en;
extern uint32_t sio_pending_ack;
extern int32_t sio_ack_remaining;
extern uint32_t sio_pending_ack_irq_en;
extern int32_t sio_ack_visible_reads;
extern uint32_t g_sio_timing_active;
extern uint32_t sio_bus_owner, sio_bus_byte_index;
extern uint8_t sio_irq_pending_source, sio_irq_pending_slot, sio_irq_pending_delay, sio_irq_pending_mc_state;
extern uint32_t sio_irq_pending_byte_seq;
extern int32_t active_device; /* 0 none, 1 controller side, 2 memory card */
extern uint32_t selected_slot;
extern uint32_t sio_irq_pending;
extern int32_t sio_irq_countdown;
extern uint32_t sio_trace_seq;

/* ---- Pads ------------------------------------------------------------- */
extern uint8_t pad_connected;
extern uint16_t pad_buttons[SIO_PAD_SLOTS];
extern uint32_t pad_stick[SIO_PAD_SLOTS];
extern uint8_t pad_analog[SIO_PAD_SLOTS];
extern uint8_t pad_analog_device[SIO_PAD_SLOTS];
extern uint8_t pad_supports_config[SIO_PAD_SLOTS];
extern uint8_t pad_in_config[SIO_PAD_SLOTS];
extern uint8_t analog_mode_locked[SIO_PAD_SLOTS];
extern uint8_t pad_type_req[SIO_PAD_SLOTS];
extern uint8_t pad_rumble_map[SIO_PAD_SLOTS][6];
extern uint8_t pad_rumble_small[SIO_PAD_SLOTS];
extern uint8_t pad_rumble_large[SIO_PAD_SLOTS];
extern SioPadHistory pad_input_history[SIO_PAD_SLOTS];
extern uint32_t pad_state;
extern uint8_t pad_current_cmd;
extern uint8_t pad_response[SIO_PAD_REPLY_MAX];
extern uint8_t pad_response_len, pad_response_idx;
extern int32_t pad_active_logical;
extern uint32_t g_pad_legacy_cfg;
extern uint64_t pad_host_type_generation;

/* Other controllers and the multitap. */
typedef struct SioGuncon {
    uint32_t word; /* buttons (active low) in the low half, X in the high half */
    uint16_t y;
} SioGuncon;
extern uint8_t pad_device_kind[SIO_PAD_SLOTS];
extern uint8_t mouse_buttons[SIO_PAD_SLOTS];
extern uint8_t mouse_pressed[SIO_PAD_SLOTS];
extern uint64_t mouse_press_cycle[SIO_PAD_SLOTS][2];
extern int16_t mouse_motion[SIO_PAD_SLOTS][2];
extern SioGuncon guncon_data[SIO_PAD_SLOTS];
extern uint8_t pad_negcon_analog[SIO_PAD_SLOTS][3];
extern int8_t pad_jogcon_last_steering[SIO_PAD_SLOTS];
extern uint8_t pad_jogcon_motor_command[SIO_PAD_SLOTS];
extern uint8_t pad_jogcon_motor_strength[SIO_PAD_SLOTS];
extern uint32_t sio_multitap_enabled, sio_multitap_port, sio_multitap_analog_hack, sio_pads_swapped;
extern uint8_t pad_mtap_addr;
extern int32_t mtap_req_this[2], mtap_returned[2], mtap_next_mode[2];

/* ---- Memory-card transfers --------------------------------------------- */
typedef struct SioCardSlot {
    uint32_t state;
    uint8_t cmd;
    uint16_t sector;
    uint8_t sector_msb;
    uint8_t sector_lsb;
    uint8_t data[MC_SECTOR_BYTES];
    int32_t data_idx;
    uint8_t checksum;
    uint8_t flag;
} SioCardSlot;
extern uint32_t mc_state;
extern int32_t mc_slot;
extern uint8_t mc_cmd, mc_sector_msb, mc_sector_lsb;
extern uint16_t mc_sector;
extern uint8_t mc_data[MC_SECTOR_BYTES];
extern int32_t mc_data_idx;
extern uint8_t mc_checksum, mc_flag;
extern SioCardSlot mc_slots[2];

/* ---- Between the files ------------------------------------------------- */
/* Reply helpers: acknowledge (the ACK of the port follows) or not. */
static inline void sio_reply_ack(uint8_t r) {
    sio_rx_data = r;
    sio_stat |= 0x87u;
}
static inline void sio_reply_no_ack(uint8_t r) {
    sio_rx_data = r;
    sio_stat |= 0x07u;
}

uint32_t sio_ctx_current_func(void);
uint32_t sio_ctx_last_store_pc(void);
void sio_ctx_event(int kind, uint32_t detail, uint32_t value);

/* Pads (sio_pad.c). */
void pad_process_byte(unsigned byte);
void pad_transaction_clear(void);
void pad_power_on(void);
void pad_history_reset(int slot);
void pad_commit_type(int slot, unsigned type);
void pad_commit_pending_requests(void);
void pad_settings_reset(void);

/* Cards (sio_card.c). */
void mc_process_byte(unsigned byte);
void mc_load_slot(int card);
/* The live transfer to and from a saved-transfer record. */
void mc_live_store(SioCardSlot* s);
void mc_live_load(const SioCardSlot* s);
void mc_save_live(void);
void mc_card_select(void);
void mc_continue(unsigned byte);
void mc_next_command(unsigned byte);
void mc_refuse_other_port(void);
void mc_select_falling(int card_active);
void mc_port_reset(void);
void mc_power_on(void);
void mc_card_handoff_on_tx(unsigned byte);
void card_handoff_push(int kind, int byte);
int mc_card_handoff_is_armed(void);
uint32_t mc_abort_count(void);
void mc_diag_reset(void);

/* Diagnostics (sio_diag.c). */
void sio_trace_record(uint8_t tx, uint8_t mc_before, int32_t device_before, int card_cut);
void sio_irq_record(uint32_t istat_before);
void sio_arm_audit(int device, uint16_t stat_before, int armed);
void sio_diag_reset(void);
void sio_process_byte(unsigned byte);
extern uint32_t sio_tx_writes, sio_tx_gated, sio_last_ctrl_on_tx;
extern uint64_t s_sio_advance_called, s_sio_advance_with_work;
extern uint64_t s_pace_tx_writes_buffered, s_pace_tx_writes_dropped_busy, s_pace_tx_buffer_promoted,
    s_pace_tx_buffer_promoted_during_card, s_pace_pad_byte_processed_in_card_data, s_pace_shift_completes,
    s_pace_ack_fires;

#ifdef __cplusplus
}
#endif

#endif
