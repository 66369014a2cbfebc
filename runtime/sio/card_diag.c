/* Card read summary and card data-write verifier. */
#include "runtime/sio/card_diag.h"
#include "runtime/core/bus_modes.h"

#include <string.h>

#include "psx_cycles.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/core/ring_clear.h"

uint32_t g_card_data_write_armed;

static CardReadSummaryEntry s_summary[CARD_READ_SUMMARY_CAP];
static uint32_t s_summary_count;
static uint64_t s_summary_seq;

static uint8_t s_armed_value;
static uint16_t s_armed_state;
static uint8_t s_armed_idx;
static uint8_t s_armed_slot;
static CardDataWriteEntry s_writes[CARD_DATA_WRITES_CAP];
static uint32_t s_writes_head;
static uint64_t s_writes_seq;

void card_read_summary_record(int slot, int cmd, int sector, int checksum, int data_idx, const uint8_t* data_peek) {
    if (s_summary_count >= CARD_READ_SUMMARY_CAP) return;
    CardReadSummaryEntry* e = &s_summary[s_summary_count++];
    memset(e, 0, sizeof *e);
    e->seq = s_summary_seq++;
    e->cyc = psx_get_cycle_count();
    e->current_func = sio_ctx_current_func();
    e->last_store_pc = sio_ctx_last_store_pc();
    e->sector = (uint16_t)sector;
    e->slot = (uint8_t)slot;
    e->cmd = (uint8_t)(cmd & 0x7F);
    e->checksum = (uint8_t)checksum;
    e->data_idx = (uint8_t)data_idx;
    if (data_peek) memcpy(e->data_peek, data_peek, sizeof e->data_peek);
}

uint32_t card_read_summary_get(const CardReadSummaryEntry** entries) {
    if (entries) *entries = s_summary;
    return s_summary_count;
}

void card_read_summary_reset(void) {
    memset(s_summary, 0, sizeof s_summary);
    s_summary_count = 0;
    s_summary_seq = 0;
}

void card_read_summary_set_dest(uint32_t dest) {
    if (s_summary_count) s_summary[s_summary_count - 1].dest_ram = dest;
}

void card_data_writes_arm(uint8_t value, uint16_t state, uint8_t idx, uint8_t slot) {
    g_card_data_write_armed = 1;
    psx_watch_note(PSX_WATCH_CARD_DATA, 1);
    s_armed_value = value;
    s_armed_state = state;
    s_armed_idx = idx;
    s_armed_slot = slot;
}

int card_data_writes_check(uint32_t address, uint32_t value, int width) {
    if (!g_card_data_write_armed || (uint8_t)value != s_armed_value) return 0;
    CardDataWriteEntry* e = &s_writes[s_writes_head];
    e->seq = s_writes_seq++;
    e->cyc = psx_get_cycle_count();
    e->addr = address;
    e->store_pc = sio_ctx_last_store_pc();
    e->func = sio_ctx_current_func();
    e->value = value;
    e->mc_state = s_armed_state;
    e->mc_idx = s_armed_idx;
    e->width = (uint8_t)width;
    e->slot = s_armed_slot;
    g_card_data_write_armed = 0;
    psx_watch_note(PSX_WATCH_CARD_DATA, 0);
    s_writes_head = (s_writes_head + 1) % CARD_DATA_WRITES_CAP;
    return 1;
}

uint32_t card_data_writes_get(const CardDataWriteEntry** ring, uint64_t* total, uint32_t* head) {
    if (ring) *ring = s_writes;
    if (total) *total = s_writes_seq;
    if (head) *head = s_writes_head;
    return s_writes_seq < CARD_DATA_WRITES_CAP ? (uint32_t)s_writes_seq : CARD_DATA_WRITES_CAP;
}

void card_data_writes_reset(void) {
    psx_clear_pages(s_writes, sizeof s_writes);
    s_writes_head = 0;
    s_writes_seq = 0;
    g_card_data_write_armed = 0;
    psx_watch_note(PSX_WATCH_CARD_DATA, 0);
}
