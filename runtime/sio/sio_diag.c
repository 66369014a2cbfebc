/* The serial port's always-on traffic records: byte trace, interrupt ring,
 * synchronous exchange audit and pacing counters. Static rings, plain
 * stores: nothing is allocated or formatted on the exchange path. */
#include <string.h>

#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/sio/sio_internal.h"

uint32_t sio_trace_seq;
static int32_t sio_trace_idx;
static SioTraceRecord sio_trace_buf[SIO_TRACE_RING];
static uint32_t sio_irq_seq;
static int32_t sio_irq_idx;
static SioIrqRecord sio_irq_buf[SIO_IRQ_RING];
static SioArmAudit s_card_arm_audit_card, s_card_arm_audit_pad, s_card_arm_audit_none;

uint32_t sio_tx_writes, sio_tx_gated, sio_last_ctrl_on_tx;
uint64_t s_sio_advance_called, s_sio_advance_with_work;
uint64_t s_pace_tx_writes_buffered, s_pace_tx_writes_dropped_busy, s_pace_tx_buffer_promoted,
    s_pace_tx_buffer_promoted_during_card, s_pace_pad_byte_processed_in_card_data, s_pace_shift_completes,
    s_pace_ack_fires;

static uint8_t guest_ram_7514(void) { return ram[0x00007514u]; }

void sio_trace_record(uint8_t tx, uint8_t mc_before, int32_t device_before, int card_cut) {
    SioTraceRecord* r = &sio_trace_buf[sio_trace_idx];
    r->seq = sio_trace_seq;
    r->tx = tx;
    r->rx = sio_rx_data;
    r->mc_state_before = mc_before;
    r->mc_state_after = (uint8_t)mc_state;
    r->device_before = (uint8_t)device_before;
    r->device_after = (uint8_t)active_device;
    r->ctrl = sio_ctrl;
    r->func = sio_ctx_current_func();
    r->card_cut = (uint8_t)(card_cut != 0);
    r->countdown = (uint8_t)(sio_irq_countdown < 0 ? 0 : sio_irq_countdown > 255 ? 255 : sio_irq_countdown);
    r->in_exception = (uint8_t)(psx_get_in_exception() != 0);
    r->ram_7514 = guest_ram_7514();
    r->sr = memory_get_sr();
    r->card0_state = (uint8_t)mc_slots[0].state;
    r->card1_state = (uint8_t)mc_slots[1].state;
    sio_trace_seq++;
    sio_trace_idx = (int32_t)(((uint32_t)sio_trace_idx + 1u) % SIO_TRACE_RING);
}

void sio_irq_record(uint32_t istat_before) {
    SioIrqRecord* r = &sio_irq_buf[sio_irq_idx];
    r->seq = sio_irq_seq;
    r->byte_seq = sio_irq_pending_byte_seq;
    r->istat_before = istat_before;
    r->istat_after = i_stat;
    r->mc_state = sio_irq_pending_mc_state;
    r->device = (uint32_t)active_device;
    r->ctrl = sio_ctrl;
    r->func = sio_ctx_current_func();
    r->ram_7514 = guest_ram_7514();
    r->source = sio_irq_pending_source;
    r->port = sio_irq_pending_slot;
    r->delay = sio_irq_pending_delay;
    sio_irq_seq++;
    sio_irq_idx = (int32_t)(((uint32_t)sio_irq_idx + 1u) % SIO_IRQ_RING);
}

const SioArmAudit* sio_card_arm_audit_record(int kind, uint16_t ctrl, uint16_t stat_before, uint16_t stat_after,
                                             int armed, uint32_t countdown) {
    SioArmAudit* a = kind == 2 ? &s_card_arm_audit_card : kind == 1 ? &s_card_arm_audit_pad : &s_card_arm_audit_none;
    a->exchanges++;
    if (armed) a->armed++;
    else if (!(stat_after & SIO_STAT_ACK)) a->no_ack++;
    else if (!(ctrl & SIO_CTRL_ACK_IRQ)) a->ack_without_enable++;
    a->ctrl = ctrl;
    a->stat_before = stat_before;
    a->stat_after = stat_after;
    a->countdown_after = countdown;
    return a;
}

void sio_arm_audit(int device, uint16_t stat_before, int armed) {
    sio_card_arm_audit_record(device, sio_ctrl, stat_before, sio_stat, armed, (uint32_t)sio_irq_countdown);
}

uint32_t sio_get_seq(void) { return sio_trace_seq; }

uint32_t sio_get_trace(const SioTraceRecord** ring, int* index) {
    if (ring) *ring = sio_trace_buf;
    if (index) *index = sio_trace_idx;
    return sio_trace_seq;
}

uint32_t sio_get_irq_ring(const SioIrqRecord** ring, int* index) {
    if (ring) *ring = sio_irq_buf;
    if (index) *index = sio_irq_idx;
    return sio_irq_seq;
}

static void audit_out(const SioArmAudit* a, uint32_t* out) {
    out[0] = a->exchanges;
    out[1] = a->armed;
    out[2] = a->no_ack;
    out[3] = a->ack_without_enable;
    out[4] = a->ctrl;
    out[5] = a->stat_before;
    out[6] = a->stat_after;
}

void sio_get_card_arm_audit(uint32_t out[21]) {
    audit_out(&s_card_arm_audit_card, out);
    audit_out(&s_card_arm_audit_pad, out + 7);
    audit_out(&s_card_arm_audit_none, out + 14);
}

uint32_t sio_get_card_arm_countdown_after(void) { return s_card_arm_audit_card.countdown_after; }
uint32_t sio_get_tx_writes(void) { return sio_tx_writes; }
uint32_t sio_get_tx_gated(void) { return sio_tx_gated; }
uint32_t sio_get_last_ctrl_on_tx(void) { return sio_last_ctrl_on_tx; }
uint64_t sio_get_advance_called(void) { return s_sio_advance_called; }
uint32_t sio_get_timing_active(void) { return g_sio_timing_active; }
uint64_t sio_get_advance_with_work(void) { return s_sio_advance_with_work; }

void sio_get_freeze_diag(int* irq_pending, int* countdown, uint16_t* stat, uint16_t* ctrl, int* card_active) {
    if (irq_pending) *irq_pending = (int)sio_irq_pending;
    if (countdown) *countdown = sio_irq_countdown;
    if (stat) *stat = sio_stat;
    if (ctrl) *ctrl = sio_ctrl;
    if (card_active) *card_active = sio_card_protocol_active();
}

void sio_get_burst_stats(SioBurstStats* out) {
    if (out) memset(out, 0, sizeof *out);
}

void sio_get_pace_state(uint64_t out[16]) {
    out[0] = 1;
    out[1] = 64;
    out[2] = (uint64_t)(int64_t)(int32_t)sio_shift_active;
    out[3] = (uint64_t)(int64_t)sio_shift_remaining;
    out[4] = (uint64_t)(int64_t)(int32_t)sio_tx_buffered;
    out[5] = (uint64_t)(int64_t)(int32_t)sio_pending_ack;
    out[6] = (uint64_t)(int64_t)sio_ack_remaining;
    out[7] = sio_bus_owner;
    out[8] = sio_bus_byte_index;
    out[9] = s_pace_tx_writes_buffered;
    out[10] = s_pace_tx_writes_dropped_busy;
    out[11] = 0;
    out[12] = s_pace_tx_buffer_promoted;
    out[13] = s_pace_tx_buffer_promoted_during_card;
    out[14] = s_pace_pad_byte_processed_in_card_data;
    out[15] = 0;
}

void sio_diag_reset(void) {
    sio_trace_seq = 0;
    sio_trace_idx = 0;
    sio_irq_seq = 0;
    sio_irq_idx = 0;
    memset(&s_card_arm_audit_card, 0, sizeof s_card_arm_audit_card);
    memset(&s_card_arm_audit_pad, 0, sizeof s_card_arm_audit_pad);
    memset(&s_card_arm_audit_none, 0, sizeof s_card_arm_audit_none);
    sio_tx_writes = sio_tx_gated = sio_last_ctrl_on_tx = 0;
    s_sio_advance_called = s_sio_advance_with_work = 0;
    s_pace_tx_writes_buffered = s_pace_tx_writes_dropped_busy = s_pace_tx_buffer_promoted = 0;
    s_pace_tx_buffer_promoted_during_card = s_pace_pad_byte_processed_in_card_data = 0;
    s_pace_shift_completes = s_pace_ack_fires = 0;
}
