/* Always-on records of the serial port's traffic for the debug server, the
 * freeze heartbeat and the interrupt controller: the byte-trace ring, the
 * interrupt ring, the card transaction ring and hand-off log, the synchronous
 * exchange audit and the counters. Getters have no side effects; the
 * pointers they return are live rings read on the emulation thread. */
#ifndef TAMARIND_SIO_DIAG_H
#define TAMARIND_SIO_DIAG_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SIO_TRACE_RING 1048576u
#define SIO_IRQ_RING 1048576u
#define SIO_TXN_RING 65536u
#define SIO_HANDOFF_RING 256u

/* One byte exchange. */
typedef struct SioTraceRecord {
    uint32_t seq;
    uint8_t tx;
    uint8_t rx;
    uint8_t mc_state_before;
    uint8_t mc_state_after;
    uint8_t device_before;
    uint8_t device_after;
    uint16_t ctrl;
    uint32_t func;
    uint8_t card_cut;
    uint8_t countdown;    /* deferred countdown, clamped to 255 */
    uint8_t in_exception;
    uint8_t ram_7514;     /* guest RAM byte at 0x00007514 */
    uint32_t sr;          /* guest COP0 status */
    uint8_t card0_state;
    uint8_t card1_state;
} SioTraceRecord;

/* One raise of interrupt 7 by the port. */
typedef struct SioIrqRecord {
    uint32_t seq;
    uint32_t byte_seq;
    uint32_t istat_before;
    uint32_t istat_after;
    uint32_t mc_state;
    uint32_t device;
    uint32_t ctrl;
    uint32_t func;
    uint32_t ram_7514;
    uint8_t source; /* 1 memory card, 2 other */
    uint8_t port;
    uint8_t delay;
} SioIrqRecord;

/* One memory-card transaction. */
typedef struct SioCardTxn {
    uint32_t txn_seq;
    uint32_t byte_seq_open;
    uint32_t byte_seq_last;
    uint32_t func_open;
    uint32_t func_close;
    uint8_t card;
    uint8_t cmd;
    int16_t sector;
    uint16_t ack_selects;
    uint8_t state_at_close;
    uint8_t reason; /* 1 done, 2 new select, 3 port reset, 4 other port, 5 refused, 6 other end, 7 error status */
    uint16_t count;
    uint8_t sent[256];
    uint8_t answered[256];
} SioCardTxn;

/* Hand-off log entry (kinds: 1 probe ended after its read command, 2 serial
 * interrupt enabled in I_MASK, 3 disabled, 4 a card TX byte, 5 a card ACK
 * interrupt). */
typedef struct SioCardHandoff {
    uint8_t kind;
    uint8_t byte;
    uint16_t imask;
    uint32_t last_store;
    uint32_t func;
    uint32_t ctrl;
    uint32_t stat;
    uint32_t mc_state;
    uint64_t cycle;
} SioCardHandoff;

/* Synchronous-exchange audit record. */
typedef struct SioArmAudit {
    uint32_t exchanges;
    uint32_t armed;
    uint32_t no_ack;
    uint32_t ack_without_enable;
    uint16_t ctrl;
    uint16_t stat_before;
    uint16_t stat_after;
    uint32_t countdown_after;
} SioArmAudit;

/* Burst statistics the debug server asks for; not kept (always zero). */
typedef struct SioBurstStats {
    uint64_t values[8];
} SioBurstStats;

uint32_t sio_get_trace(const SioTraceRecord** ring, int* index);
uint32_t sio_get_irq_ring(const SioIrqRecord** ring, int* index);
void sio_get_card_arm_audit(uint32_t out[21]);
uint32_t sio_get_card_arm_countdown_after(void);
const SioArmAudit* sio_card_arm_audit_record(int kind, uint16_t ctrl, uint16_t stat_before, uint16_t stat_after,
                                             int armed, uint32_t countdown);
uint32_t sio_get_mc_probe_count(void);
uint32_t sio_get_mc_ack_count(void);
uint32_t sio_get_mc_cmd_count(void);
uint32_t sio_get_mc_read_count(void);
uint32_t sio_get_mc_read_done(void);
uint32_t sio_get_mc_last_caller(void);
uint32_t sio_get_mc_abort_count(void);
uint32_t sio_get_mc_abort_state(void);
uint32_t sio_get_mc_abort_ctrl(void);
uint32_t sio_get_mc_max_state(void);
uint32_t sio_get_tx_writes(void);
uint32_t sio_get_tx_gated(void);
uint32_t sio_get_last_ctrl_on_tx(void);
uint64_t sio_get_advance_called(void);
/* 1 while the port's byte timing runs (a shift or an acknowledge pending). */
uint32_t sio_get_timing_active(void);
uint64_t sio_get_advance_with_work(void);
void sio_get_freeze_diag(int* irq_pending, int* countdown, uint16_t* stat, uint16_t* ctrl, int* card_active);
void sio_get_burst_stats(SioBurstStats* out);
void sio_get_pace_state(uint64_t out[16]);
const SioCardHandoff* sio_get_card_handoff(int* index, int* count);
int sio_card_handoff_cap(void);
int sio_card_handoff_armed(void);
uint32_t sio_get_card_txns(const SioCardTxn** ring, int* index, int* open);
const SioCardTxn* sio_get_card_txn_live(void);

#ifdef __cplusplus
}
#endif

#endif
