/* The memory-card side of the serial port: the byte protocol after 0x81
 * (read, write, get ID), the card flag, the per-port saved transfers that
 * let controller traffic interleave with a card transfer, and the records
 * kept around card traffic. Sectors come from and go to memcard.h; every
 * accepted write reaches the image file before the guest sees its status. */
#include <string.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "psx_memory.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/core/ring_clear.h"

uint32_t mc_state;
int32_t mc_slot;
uint8_t mc_cmd, mc_sector_msb, mc_sector_lsb;
uint16_t mc_sector;
uint8_t mc_data[MC_SECTOR_BYTES];
int32_t mc_data_idx;
uint8_t mc_checksum, mc_flag = 0x08;
SioCardSlot mc_slots[2];

static uint32_t sio_mc_probe_count, sio_mc_ack_count, sio_mc_cmd_count, sio_mc_read_count, sio_mc_read_done;
static uint32_t sio_mc_last_caller, sio_mc_abort_count, sio_mc_abort_state, sio_mc_abort_ctrl, sio_mc_max_state;

static SioCardTxn sio_txn_cur;
static uint32_t sio_txn_open, sio_txn_seq;
static int32_t sio_txn_idx;
static SioCardTxn sio_txn_buf[SIO_TXN_RING];

static SioCardHandoff s_card_handoff[SIO_HANDOFF_RING];
static int32_t s_card_handoff_idx, s_card_handoff_count;
static uint32_t s_card_handoff_armed;

static uint32_t s_hold_armed, s_hold_seq;
static uint64_t s_hold_progress_cyc;

static void (*cards_replaced_hook)(void);

enum { MC_READ = 0x52, MC_ID = 0x53, MC_WRITE = 0x57, MC_STALE = 0x80 };
#define HOLD_GIVE_UP_CYCLES 5644800u /* 1/6 s without a byte exchanged */

/* ---- Transaction records ----------------------------------------------- */

static void txn_open(void) {
    if (sio_txn_open) return;
    memset(&sio_txn_cur, 0, sizeof sio_txn_cur);
    sio_txn_cur.txn_seq = sio_txn_seq;
    sio_txn_cur.byte_seq_open = sio_trace_seq;
    sio_txn_cur.func_open = sio_ctx_current_func();
    sio_txn_cur.card = (uint8_t)selected_slot;
    sio_txn_cur.sector = -1;
    sio_txn_open = 1;
}

static void txn_close(uint8_t state, uint8_t reason) {
    if (!sio_txn_open) return;
    sio_txn_cur.state_at_close = state;
    sio_txn_cur.reason = reason;
    sio_txn_cur.func_close = sio_ctx_current_func();
    sio_txn_seq++;
    sio_txn_open = 0;
    sio_txn_buf[sio_txn_idx] = sio_txn_cur;
    sio_txn_idx = (int32_t)(((uint32_t)sio_txn_idx + 1u) % SIO_TXN_RING);
    if (reason == 6 && sio_txn_cur.count == 3 && sio_txn_cur.sent[0] == 0x81 && sio_txn_cur.sent[1] == MC_READ) {
        s_card_handoff_armed = 1;
        card_handoff_push(1, MC_READ);
    }
}

static void cut_short(void) {
    sio_mc_abort_state = mc_state;
    sio_mc_abort_count++;
    sio_mc_abort_ctrl = sio_ctrl;
}

uint32_t mc_abort_count(void) { return sio_mc_abort_count; }

/* ---- Byte processor ----------------------------------------------------- */

static uint8_t sector_checksum(void) {
    uint8_t c = (uint8_t)(mc_sector_msb ^ mc_sector_lsb);
    for (int i = 0; i < MC_SECTOR_BYTES; ++i) c ^= mc_data[i];
    return c;
}

static int stale(void) { return (mc_cmd & MC_STALE) != 0; }

static void load_sector(void) {
    memset(mc_data, 0xFF, sizeof mc_data);
    if (mc_sector < MC_SECTORS && !stale()) memcard_read_sector(mc_slot, mc_sector, mc_data);
    mc_checksum = sector_checksum();
}

static uint8_t write_end_status(uint8_t host_checksum) {
    if (sector_checksum() != host_checksum) return mc_sector >= MC_SECTORS ? 0xFF : 0x4E;
    if (mc_sector >= MC_SECTORS) return 0xFF;
    if (stale()) return 0x4E;
    if (memcard_write_sector(mc_slot, mc_sector, mc_data) != 0) return 0x4E;
    memcard_flush((unsigned)mc_slot);
    return memcard_last_flush_result(mc_slot) == 0 ? 0x47 : 0x4E;
}

void mc_process_byte(unsigned byte) {
    const uint8_t b = (uint8_t)byte;
    if (mc_state > sio_mc_max_state) sio_mc_max_state = mc_state;
    uint8_t r = 0xFF;
    int ack = 1;
    uint32_t next = 0;
    switch (mc_state) {
    case 0:
        if (b == 0x81 && memcard_is_present(mc_slot)) {
            mc_cmd &= (uint8_t)~MC_STALE;
            sio_mc_ack_count++;
            next = 1;
        } else {
            ack = 0;
        }
        break;
    case 1:
        if (b == MC_READ || b == MC_ID || b == MC_WRITE) {
            r = mc_flag;
            /* The letter fills bits 0-6; a swap since the select keeps the
             * transfer stale. */
            mc_cmd = (uint8_t)((mc_cmd & MC_STALE) | b);
            sio_mc_cmd_count++;
            if (b == MC_READ) sio_mc_read_count++;
            next = 2;
        } else {
            ack = 0;
        }
        break;
    case 2: r = 0x5A; next = 3; break;
    case 3: r = 0x5D; next = (mc_cmd & 0x7F) == MC_ID ? 19 : 4; break;
    case 4:
        mc_sector_msb = b;
        r = 0x00;
        next = 5;
        break;
    case 5:
        mc_sector_lsb = b;
        mc_sector = (uint16_t)((mc_sector_msb << 8) | mc_sector_lsb);
        mc_data_idx = 0;
        if ((mc_cmd & 0x7F) == MC_WRITE) {
            r = mc_sector_msb;
            next = 13;
        } else {
            r = 0x00;
            load_sector();
            next = 6;
        }
        break;
    case 6: r = 0x5C; next = 7; break;
    case 7: r = 0x5D; next = 8; break;
    case 8: r = mc_sector_msb; next = 9; break;
    case 9:
        r = mc_sector_lsb;
        mc_data_idx = 0;
        next = 10;
        break;
    case 10:
        if (mc_data_idx >= 0 && mc_data_idx < MC_SECTOR_BYTES) r = mc_data[mc_data_idx++];
        else mc_data_idx = MC_SECTOR_BYTES;
        next = mc_data_idx >= MC_SECTOR_BYTES ? 11 : 10;
        break;
    case 11: r = mc_checksum; next = 12; break;
    case 12:
        r = (mc_sector >= MC_SECTORS || stale()) ? 0xFF : 0x47;
        ack = 0;
        sio_mc_read_done++;
        card_read_summary_record(mc_slot, mc_cmd, mc_sector, mc_checksum, mc_data_idx, mc_data);
        break;
    case 13:
        mc_data[0] = b;
        r = mc_sector_lsb;
        mc_data_idx = 1;
        next = 14;
        break;
    case 14:
        if (mc_data_idx >= 0 && mc_data_idx < MC_SECTOR_BYTES) mc_data[mc_data_idx++] = b;
        else mc_data_idx = MC_SECTOR_BYTES;
        r = 0x00;
        next = mc_data_idx >= MC_SECTOR_BYTES ? 15 : 14;
        break;
    case 15:
        r = 0x00;
        mc_checksum = write_end_status(b);
        next = 16;
        break;
    case 16: r = 0x5C; next = 17; break;
    case 17: r = 0x5D; next = 18; break;
    case 18:
        r = mc_checksum;
        ack = 0;
        mc_flag = 0;
        break;
    case 19: r = 0x04; next = 20; break;
    case 20: r = 0x00; next = 21; break;
    case 21: r = 0x00; next = 22; break;
    case 22: r = 0x80; ack = 0; break;
    default: ack = 0; break;
    }
    mc_state = next;
    if (ack) sio_reply_ack(r);
    else sio_reply_no_ack(r);
}

/* The byte processor with the transaction record kept up to date. */
static void card_exchange(uint8_t b) {
    const uint32_t before = mc_state;
    const uint32_t acks_before = sio_mc_ack_count;
    mc_process_byte(b);
    if (!sio_txn_open) return;
    SioCardTxn* t = &sio_txn_cur;
    if (t->count < 256) {
        t->sent[t->count] = b;
        t->answered[t->count] = sio_rx_data;
    }
    t->count++;
    t->byte_seq_last = sio_trace_seq;
    if (!t->cmd && before == 1 && mc_state == 2) t->cmd = mc_cmd & 0x7F;
    if (t->sector < 0 && mc_state > 5) t->sector = (int16_t)mc_sector;
    if (sio_mc_ack_count != acks_before) t->ack_selects++;
    if (mc_state != 0 || before == 0) return;
    uint8_t reason = 6;
    if (before == 1) reason = 5;
    else if (before == 12 || before == 18) reason = sio_rx_data == 0x47 ? 1 : 7;
    else if (before == 22) reason = 1;
    txn_close((uint8_t)before, reason);
}

/* ---- Select, save and load ---------------------------------------------- */

void mc_live_store(SioCardSlot* s) {
    s->state = mc_state;
    s->cmd = mc_cmd;
    s->sector = mc_sector;
    s->sector_msb = mc_sector_msb;
    s->sector_lsb = mc_sector_lsb;
    memcpy(s->data, mc_data, sizeof s->data);
    s->data_idx = mc_data_idx;
    s->checksum = mc_checksum;
    s->flag = mc_flag;
}

void mc_live_load(const SioCardSlot* s) {
    mc_state = s->state;
    mc_cmd = s->cmd;
    mc_sector = s->sector;
    mc_sector_msb = s->sector_msb;
    mc_sector_lsb = s->sector_lsb;
    memcpy(mc_data, s->data, sizeof mc_data);
    mc_data_idx = s->data_idx;
    mc_checksum = s->checksum;
    mc_flag = s->flag;
}

void mc_load_slot(int card) {
    if (card == 0 || card == 1) mc_live_load(&mc_slots[card]);
}

void mc_save_live(void) {
    if (mc_state == 0) return;
    if (mc_slot == 0 || mc_slot == 1) mc_live_store(&mc_slots[mc_slot]);
    mc_state = 0;
}

void mc_card_select(void) {
    const int cut = mc_state != 0;
    if (cut) {
        cut_short();
        txn_close((uint8_t)mc_state, 2);
        mc_state = 0;
    }
    sio_mc_probe_count++;
    active_device = 2;
    mc_slot = (int32_t)selected_slot;
    sio_mc_last_caller = sio_ctx_current_func();
    txn_open();
    card_exchange(0x81);
}

void mc_continue(unsigned byte) {
    active_device = 2;
    txn_open();
    card_exchange((uint8_t)byte);
}

void mc_next_command(unsigned byte) {
    txn_open();
    card_exchange((uint8_t)byte);
}

void mc_refuse_other_port(void) {
    if (mc_state != 0) txn_close((uint8_t)mc_state, 4);
    mc_state = 0;
}

static void slot_clear_transfer(SioCardSlot* s) {
    s->state = 0;
    s->cmd = 0;
    s->sector = 0;
    s->sector_msb = s->sector_lsb = 0;
    s->data_idx = 0;
    s->checksum = 0;
}

void mc_select_falling(int card_active) {
    if (card_active) {
        if (mc_state != 0) txn_close((uint8_t)mc_state, 6);
        if (mc_slot == 0 || mc_slot == 1) mc_slots[mc_slot].flag = mc_flag;
    }
    mc_state = 0;
    slot_clear_transfer(&mc_slots[0]);
    slot_clear_transfer(&mc_slots[1]);
}

void mc_port_reset(void) {
    if (mc_state != 0) cut_short();
    txn_close((uint8_t)mc_state, 3);
    mc_state = 0;
    mc_slots[0].state = mc_slots[1].state = 0;
}

void mc_power_on(void) {
    mc_state = 0;
    mc_slot = 0;
    mc_cmd = 0;
    mc_sector = 0;
    mc_sector_msb = mc_sector_lsb = 0;
    memset(mc_data, 0, sizeof mc_data);
    mc_data_idx = 0;
    mc_checksum = 0;
    mc_flag = 0x08;
    memset(mc_slots, 0, sizeof mc_slots);
    mc_slots[0].flag = mc_slots[1].flag = 0x08;
    sio_txn_open = 0;
}

/* ---- Card flag, image swaps, presentation hold --------------------------- */

int sio_card_protocol_active(void) { return mc_state != 0 || mc_slots[0].state != 0 || mc_slots[1].state != 0; }

int sio_card_flag(int card) { return card == 0 || card == 1 ? mc_slots[card].flag : -1; }

void sio_card_mark_written(int card) {
    if (card != 0 && card != 1) return;
    mc_slots[card].flag = 0;
    if (card == mc_slot) mc_flag = 0;
}

/* A read whose sector was already fetched must not send the old card's
 * bytes: the rest of its data reads 0xFF. */
static void mark_stale(uint32_t state, uint8_t* cmd, uint8_t* data) {
    if (state == 0) return;
    *cmd |= MC_STALE;
    if ((*cmd & 0x7F) == MC_READ && state >= 6 && state <= 11) memset(data, 0xFF, MC_SECTOR_BYTES);
}

void sio_cards_replaced(void) {
    mark_stale(mc_state, &mc_cmd, mc_data);
    for (int c = 0; c < 2; ++c) mark_stale(mc_slots[c].state, &mc_slots[c].cmd, mc_slots[c].data);
    if (cards_replaced_hook) cards_replaced_hook();
}

void sio_set_cards_replaced_hook(void (*hook)(void)) { cards_replaced_hook = hook; }

int sio_hold_present_for_card(void) {
    if (!sio_card_protocol_active()) {
        s_hold_armed = 0;
        return 0;
    }
    const uint32_t seq = sio_trace_seq;
    const uint64_t now = psx_get_cycle_count();
    if (s_hold_armed && seq == s_hold_seq) return now - s_hold_progress_cyc < HOLD_GIVE_UP_CYCLES;
    s_hold_progress_cyc = now;
    s_hold_seq = seq;
    s_hold_armed = 1;
    return 1;
}

/* ---- Hand-off log --------------------------------------------------------- */

void card_handoff_push(int kind, int byte) {
    SioCardHandoff* h = &s_card_handoff[s_card_handoff_idx];
    h->kind = (uint8_t)kind;
    h->byte = (uint8_t)byte;
    h->imask = (uint16_t)(i_mask & 0x7FFu);
    h->last_store = g_guest_last_store_addr;
    h->func = sio_ctx_current_func();
    h->ctrl = sio_ctrl;
    h->stat = sio_stat;
    h->mc_state = mc_state;
    h->cycle = psx_get_cycle_count();
    s_card_handoff_idx = (int32_t)(((uint32_t)s_card_handoff_idx + 1u) % SIO_HANDOFF_RING);
    s_card_handoff_count++;
}

int mc_card_handoff_is_armed(void) { return s_card_handoff_armed != 0; }

void mc_card_handoff_on_tx(unsigned byte) {
    if (byte == 0x81 && (sio_ctrl & SIO_CTRL_SELECT)) {
        s_card_handoff_armed = 1;
        card_handoff_push(4, 0x81);
    } else if (s_card_handoff_armed && (byte == 0x81 || byte == MC_READ || byte == MC_ID || byte == MC_WRITE)) {
        card_handoff_push(4, (int)byte);
    }
}

void sio_card_handoff_on_imask(uint32_t old_mask, uint32_t new_mask) {
    if (!s_card_handoff_armed) return;
    if (!(old_mask & 0x80u) && (new_mask & 0x80u)) card_handoff_push(2, 0);
    else if ((old_mask & 0x80u) && !(new_mask & 0x80u)) card_handoff_push(3, 0);
}

const SioCardHandoff* sio_get_card_handoff(int* index, int* count) {
    if (index) *index = s_card_handoff_idx;
    if (count) *count = s_card_handoff_count;
    return s_card_handoff;
}
int sio_card_handoff_cap(void) { return (int)SIO_HANDOFF_RING; }
int sio_card_handoff_armed(void) { return s_card_handoff_armed != 0; }

uint32_t sio_get_card_txns(const SioCardTxn** ring, int* index, int* open) {
    if (ring) *ring = sio_txn_buf;
    if (index) *index = sio_txn_idx;
    if (open) *open = (int)sio_txn_open;
    return sio_txn_seq;
}
const SioCardTxn* sio_get_card_txn_live(void) { return sio_txn_open ? &sio_txn_cur : 0; }

uint32_t sio_get_mc_probe_count(void) { return sio_mc_probe_count; }
uint32_t sio_get_mc_ack_count(void) { return sio_mc_ack_count; }
uint32_t sio_get_mc_cmd_count(void) { return sio_mc_cmd_count; }
uint32_t sio_get_mc_read_count(void) { return sio_mc_read_count; }
uint32_t sio_get_mc_read_done(void) { return sio_mc_read_done; }
uint32_t sio_get_mc_last_caller(void) { return sio_mc_last_caller; }
uint32_t sio_get_mc_abort_count(void) { return sio_mc_abort_count; }
uint32_t sio_get_mc_abort_state(void) { return sio_mc_abort_state; }
uint32_t sio_get_mc_abort_ctrl(void) { return sio_mc_abort_ctrl; }
uint32_t sio_get_mc_max_state(void) { return sio_mc_max_state; }

void mc_diag_reset(void) {
    sio_mc_probe_count = sio_mc_ack_count = sio_mc_cmd_count = sio_mc_read_count = sio_mc_read_done = 0;
    sio_mc_last_caller = sio_mc_abort_count = sio_mc_abort_state = sio_mc_abort_ctrl = sio_mc_max_state = 0;
    memset(&sio_txn_cur, 0, sizeof sio_txn_cur);
    /* Closed records fill the ring from slot 0 in step with their count. */
    PSX_RING_CLEAR_WRITTEN(sio_txn_buf, sio_txn_seq);
    sio_txn_open = sio_txn_seq = 0;
    sio_txn_idx = 0;
    psx_clear_pages(s_card_handoff, sizeof s_card_handoff);
    s_card_handoff_idx = s_card_handoff_count = 0;
    s_card_handoff_armed = 0;
    s_hold_armed = s_hold_seq = 0;
    s_hold_progress_cyc = 0;
    cards_replaced_hook = 0;
}
