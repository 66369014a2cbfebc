/* The drive's time base: read starts, sector periods and their speed
 * scaling, seeks and motor delays, the eight-slot sector ring and the data
 * FIFO the guest empties byte by byte or through DMA channel 3, held
 * data-ready interrupts, and the next-event answer the scheduler honours. */
#include <stdio.h>
#include <string.h>

#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/disc_image.h"
#include "runtime/dma/dma.h"
#include "runtime/core/ring_clear.h"

/* ---- Speed ----------------------------------------------------------------------- */

void cdrom_set_speed(int divisor) { g_disc_speed_divisor = divisor; }
int cdrom_get_speed(void) { return g_disc_speed_divisor; }
void cdrom_set_game_speed(int divisor) { g_game_divisor = divisor; }
int cdrom_get_game_speed(void) { return g_game_divisor; }
void cdrom_notify_game_started(void) { g_disc_speed_divisor = g_game_divisor; }

int cdrom_set_instant_rate(int sectors_per_frame) {
    g_instant_max_per_frame = sectors_per_frame < 1 ? 1 : sectors_per_frame > 4096 ? 4096 : sectors_per_frame;
    return 1;
}

int cdrom_get_instant_rate(void) { return g_instant_max_per_frame; }

int cdrom_get_setloc_lba(void) { return g_cd.s_setloc_lba; }
int cdrom_get_stream_start_lba(void) { return g_cd.s_setloc_lba; }
int cdrom_get_delivered_lba(void) { return g_cd.last_sector_lba; }
uint64_t cdrom_get_stream_generation(void) { return g_cd.s_stream_generation; }

void cdrom_resync_deadlines_after_restore(void) {
    g_cd.next_sector_due = (g_cd.reading && g_cd.read_delay > 0) ? cd_now() + (uint32_t)g_cd.read_delay : 0;
    g_cd.s_lid.open = 0;
    g_cd.s_lid.close_cycle = 0;
    g_cd.s_lid_irq_pending = 0;
}

int cdrom_fmv_stream_pending(void) {
    return g_cda.xa_stream_active ||
           (g_cd.reading && (g_cd.mode_reg & (CD_MODE_FILTER | CD_MODE_WHOLE_SECTOR | CD_MODE_XA)));
}

/* The instant mode spreads its sectors over a 60 Hz frame. */
static int32_t divided(int32_t value) {
    int32_t d;
    if (g_disc_speed_divisor == 0) d = CD_FRAME_CYCLES / (g_instant_max_per_frame > 0 ? g_instant_max_per_frame : 1);
    else d = value / g_disc_speed_divisor;
    return d < CD_MIN_DELAY ? CD_MIN_DELAY : d;
}

int32_t cd_scaled_sector_delay(int32_t base) {
    if (g_cda.xa_stream_active || (g_cd.mode_reg & (CD_MODE_FILTER | CD_MODE_XA))) return base;
    if (g_cd_warm.s_warm_route_active) return cd_warm_route_sector_delay();
    return divided(base);
}

int32_t cd_scaled_action_delay(int32_t value) {
    if (g_cda.xa_stream_active) return value < CD_MIN_DELAY ? CD_MIN_DELAY : value;
    return divided(value);
}

static int32_t sector_base(void) {
    return (g_cd.mode_reg & CD_MODE_DOUBLE_SPEED) ? CD_SECTOR_DOUBLE : CD_SECTOR_SINGLE;
}

/* ---- Data FIFO and ring ------------------------------------------------------------ */

int cd_dma_active(void) { return dma_cdrom_transfer_active(); }

int cd_fifo_consumed(void) { return g_cd.s_data_fifo.size <= 0 || g_cd.s_data_fifo.pos >= g_cd.s_data_fifo.size; }

void cd_slot_transfer(int32_t slot) {
    CdromSlot* s = &g_cd.s_sector_ring[slot & 7];
    if (s->size <= 0 || s->consumed >= s->size) return;
    g_cd.s_data_fifo.pos = 0;
    memcpy(g_cd.s_data_fifo.data, s->data, sizeof s->data);
    g_cd.s_data_fifo.size = s->size;
    s->consumed = s->size;
}

static int32_t fifo_unread_bytes(void) {
    return cd_fifo_consumed() || g_cd.s_data_fifo.pos < 0 ? 0 : g_cd.s_data_fifo.size - g_cd.s_data_fifo.pos;
}

static int starved(void) {
    if (g_cd.s_ring_read != g_cd.s_ring_write) s_ring_starved++;
    return 0;
}

int cdrom_dma_ready(void) {
    if (!(g_cd.request_reg & 0x80)) return starved();
    if (cd_dma_active()) {
        if (!cd_fifo_consumed()) return fifo_unread_bytes() >= 4;
        const CdromSlot* s = &g_cd.s_sector_ring[g_cd.s_ring_read & 7];
        if (s->size > 0 && s->consumed < s->size) {
            cd_slot_transfer(g_cd.s_ring_read);
            return fifo_unread_bytes() >= 4;
        }
        return starved();
    }
    return fifo_unread_bytes() >= 4 ? 1 : starved();
}

uint32_t cdrom_dma_read(void) {
    if (!(g_cd.request_reg & 0x80) || fifo_unread_bytes() < 4) return 0;
    const uint8_t* p = &g_cd.s_data_fifo.data[g_cd.s_data_fifo.pos];
    uint32_t w = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    g_cd.s_data_fifo.pos += 4;
    if (cd_dma_trace_on()) trace_cdrom('D', 0, w, 4);
    return w;
}

int cdrom_dma_sector_word_count(void) {
    if (g_cd.s_data_fifo.size > 0) return (g_cd.s_data_fifo.size + 3) / 4;
    return (g_cd.mode_reg & CD_MODE_WHOLE_SECTOR) ? 585 : 512;
}

/* ---- Starting a read ------------------------------------------------------------------ */

static int reject_audio_disc_data_read(void) {
    if ((g_cd.mode_reg & CD_MODE_CDDA) || !g_cd_image) return 0;
    int tracks = iso_track_count(g_cd_image);
    if (tracks < 1) return 0;
    for (int t = 1; t <= tracks; ++t) {
        if (!iso_track_is_audio(g_cd_image, t)) return 0;
    }
    return 1;
}

static int read_continues_current_stream(void) {
    if (!g_cd.reading) return 0;
    return !g_cd.setloc_pending || cd_read_position() == (int64_t)g_cd.s_setloc_lba + 150;
}

static void start_read_stream(uint8_t command) {
    g_cd.request_reg &= 0x7F;
    cd_stop_audio();
    g_cd.stat_reg &= 0x7F;
    cd_ring_clear();
    g_cd.pending_dataready = 0;
    g_cd.pending_present_due = 0;
    if (g_cd.mode_reg & CD_MODE_XA) cd_xa_reset();
    if (g_cd.setloc_pending) {
        g_cd.read_min = g_cd.seek_min;
        g_cd.read_sec = g_cd.seek_sec;
        g_cd.read_sect = g_cd.seek_sect;
        g_cd.last_sector_header_stale = 1;
    }
    g_cd.setloc_pending = 0;
    if (g_cd.reading) cd_stream_ended();
    g_cd.read_cmd = command;
    int32_t first = (g_cd.mode_reg & CD_MODE_DOUBLE_SPEED) ? CD_FIRST_SECTOR_DOUBLE : CD_FIRST_SECTOR_SINGLE;
    g_cd.read_delay = cd_scaled_sector_delay(first);
    g_cd.next_sector_due = cd_now() + (uint32_t)g_cd.read_delay;
    g_cd.s_accel_block_accum = 0;
    g_cd.reading = 1;
    if (g_cd.last_sector_header_stale) g_cd.stat_reg = (uint8_t)((g_cd.stat_reg & 0x9F) | 0x42);
    else g_cd.stat_reg |= 0x22;
    cd_stream_started();
    cd_probe_delay(CD_PROBE_READ_START, g_cd.read_delay);
    cd_event_aux(9, 18, (uint32_t)g_cd.read_delay);
    cd_bisect_read_start(g_cd.read_delay);
}

void cd_start_read(uint8_t command) {
    if (reject_audio_disc_data_read()) {
        cd_respond2(g_cd.stat_reg | CD_STAT_ERROR, 0x40, CD_INT_ERROR);
        return;
    }
    if (read_continues_current_stream()) {
        g_cd.setloc_pending = 0;
        cd_respond1(g_cd.stat_reg, CD_INT_ACK);
        return;
    }
    start_read_stream(command);
    cd_respond1(g_cd.stat_reg, CD_INT_ACK);
}

/* ---- Reading one sector ---------------------------------------------------------------- */

/* Sectors the image could not give, named once each in the host log. The
 * range covers the pregap (LBA -150) up to 99:59:74. */
enum { LOG_FIRST_LBA = -150, LOG_SECTORS = 450000 };
static uint8_t s_logged[LOG_SECTORS / 8];
static int s_logged_outside;
static char s_image_path[1024];

void cd_read_log_reset(void) {
    psx_clear_pages(s_logged, sizeof s_logged);
    s_logged_outside = 0;
}

void cd_image_mounted(const char* path) {
    snprintf(s_image_path, sizeof s_image_path, "%s", path ? path : "");
    cd_read_log_reset();
}

static void log_unreadable(int32_t lba) {
    int64_t i = (int64_t)lba - LOG_FIRST_LBA;
    if (i >= 0 && i < LOG_SECTORS) {
        uint8_t bit = (uint8_t)(1u << (i & 7));
        if (s_logged[i >> 3] & bit) return;
        s_logged[i >> 3] |= bit;
    } else {
        if (s_logged_outside) return;
        s_logged_outside = 1;
    }
    const char* why = lba < 0 ? "before the image's first sector" : iso_last_error(g_cd_image);
    fprintf(stderr, "tamarind: cdrom: sector %d of %s cannot be read%s%s%s; the guest gets zeros\n", (int)lba,
            s_image_path, why && *why ? " (" : "", why ? why : "", why && *why ? ")" : "");
}

void cd_advance_position(void) {
    if (++g_cd.read_sect >= 75) {
        g_cd.read_sect = 0;
        if (++g_cd.read_sec >= 60) {
            g_cd.read_sec = 0;
            g_cd.read_min++;
        }
    }
}

/* Fetches the sector: the raw form when the image has it, else the user
 * data alone (zeros when that fails too). Answers have-raw. */
static int fetch_sector(int32_t lba, const uint8_t* given, uint8_t* raw, uint8_t* user) {
    if (given) {
        memcpy(raw, given, CD_SECTOR_RAW);
        memcpy(user, raw + 24, CD_SECTOR_USER);
        return 1;
    }
    memset(raw, 0, CD_SECTOR_RAW);
    memset(user, 0, CD_SECTOR_USER);
    if (!g_cd_image) return 0;
    if (lba >= 0 && iso_read_raw_sector(g_cd_image, (uint32_t)lba, raw, CD_SECTOR_RAW)) {
        memcpy(user, raw + 24, CD_SECTOR_USER);
        return 1;
    }
    memset(raw, 0, CD_SECTOR_RAW);
    if (lba < 0 || !iso_read_sector(g_cd_image, (uint32_t)lba, user, CD_SECTOR_USER)) {
        memset(user, 0, CD_SECTOR_USER);
        log_unreadable(lba);
    }
    return 0;
}

static void store_in_slot(int32_t lba, const uint8_t* raw, const uint8_t* user, int have_raw) {
    g_cd.s_ring_write = (g_cd.s_ring_write + 1) & 7;
    CdromSlot* slot = &g_cd.s_sector_ring[g_cd.s_ring_write];
    if (slot->size > 0 && slot->consumed < slot->size) s_ring_dropped++;
    memset(slot, 0, sizeof *slot);
    int32_t length;
    if (g_cd.mode_reg & CD_MODE_WHOLE_SECTOR) {
        if (have_raw) {
            memcpy(slot->data, raw + 12, CD_SECTOR_WHOLE);
            length = CD_SECTOR_WHOLE;
        } else {
            int32_t a = lba + 150;
            slot->data[0] = cd_bcd(a / 4500);
            slot->data[1] = cd_bcd(a / 75 % 60);
            slot->data[2] = cd_bcd(a % 75);
            slot->data[3] = 2;
            memcpy(slot->data + 12, user, CD_SECTOR_USER);
            length = 12 + CD_SECTOR_USER;
        }
    } else {
        memcpy(slot->data, user, CD_SECTOR_USER);
        length = CD_SECTOR_USER;
    }
    slot->size = length;
    slot->consumed = 0;
    memcpy(g_cd.last_sector_buffer, slot->data, sizeof g_cd.last_sector_buffer);
    cd_burst_note_sector();
    if (g_cd_warm.s_warm_route_active) cd_warm_route_count_sector();
    g_cd.last_sector_size = length;
}

void cd_note_last_sector(int32_t lba, const CdromSectorHeader* h, int have_raw) {
    g_cd.last_sector_lba = lba;
    g_cd.last_sector_mode = g_cd.mode_reg;
    /* The first sector after a seek ends the seeking status. */
    if (g_cd.last_sector_header_stale) {
        g_cd.last_sector_header_stale = 0;
        if (g_cd.stat_reg & CD_STAT_SEEKING) g_cd.stat_reg = (uint8_t)((g_cd.stat_reg & 0x9F) | CD_STAT_READING);
    }
    g_cd.last_sector_frame = cd_frame();
    g_cd.last_sector_have_raw = (uint8_t)have_raw;
    g_cd.last_sector_raw_mode = h->mode;
    g_cd.last_sector_xa_file = h->file;
    g_cd.last_sector_xa_channel = h->channel;
    g_cd.last_sector_xa_submode = h->submode;
    g_cd.last_sector_xa_coding = h->coding;
}

int read_sector_at_with_raw(int32_t m, int32_t s, int32_t f, const uint8_t* given) {
    uint8_t raw[CD_SECTOR_RAW], user[CD_SECTOR_USER];
    int32_t lba = cd_msf_to_lba(m, s, f);
    int have_raw = fetch_sector(lba, given, raw, user);
    CdromSectorHeader h = {0, 0, 0, 0, 0};
    if (have_raw) {
        h.mode = raw[15];
        if (h.mode == 2) {
            h.file = raw[16];
            h.channel = raw[17];
            h.submode = raw[18];
            h.coding = raw[19];
        }
    }
    int played = maybe_deliver_xa_audio(raw, lba, &h) ? 1 : 0;
    if (h.mode == 2 && (h.submode & 0x84) == 0x84 &&
        (!(g_cd.mode_reg & CD_MODE_FILTER) || (h.file == g_cd.filter_file && h.channel == g_cd.filter_channel))) {
        g_cda.xa_data_end_pending = 1;
        if (g_cd.mode_reg & CD_MODE_AUTO_PAUSE) cd_stop_reading();
    }
    int realtime_audio = h.mode == 2 && (h.submode & 0x44) == 0x44;
    int delivered = !played && !((g_cd.mode_reg & CD_MODE_FILTER) && realtime_audio);
    if (delivered) {
        store_in_slot(lba, raw, user, have_raw);
    } else {
        memset(g_cd.last_sector_buffer, 0, sizeof g_cd.last_sector_buffer);
        memcpy(g_cd.last_sector_buffer, user, CD_SECTOR_USER);
        g_cd.last_sector_size = CD_SECTOR_USER;
        trace_cdrom('s', 0, (uint32_t)h.file << 24 | (uint32_t)h.channel << 16 | (uint32_t)h.submode << 8 | h.coding, 0);
    }
    cd_note_last_sector(lba, &h, have_raw);
    cd_history_sector(lba, delivered ? g_cd.last_sector_size : CD_SECTOR_USER, delivered, played,
                      g_cd.last_sector_buffer);
    trace_cdrom('S', 0, (uint32_t)lba, 0);
    return delivered;
}

void deliver_read_sector_with_raw(const uint8_t* raw) {
    int stored = read_sector_at_with_raw(g_cd.read_min, g_cd.read_sec, g_cd.read_sect, raw);
    cd_advance_position();
    if (g_cda.xa_data_end_pending) {
        g_cda.xa_data_end_pending = 0;
        cd_respond1(g_cd.stat_reg, CD_INT_DATA_END);
    } else if (stored) {
        cd_timing_flag(cd_timing_current(), 0x01);
        cd_response_clear();
        cd_response_push(g_cd.stat_reg);
        g_cd.s_ring_read = g_cd.s_ring_write;
        if ((g_cd.request_reg & 0x80) && cd_fifo_consumed()) cd_slot_transfer(g_cd.s_ring_read);
        cd_timing_arm_target(cd_timing_current());
        cd_set_irq(CD_INT_DATA_READY);
        s_dataready_fires++;
    }
}

/* ---- Advancing ----------------------------------------------------------------------- */

static void release_queued(void) {
    g_cd.queued_release_due = 0;
    int32_t count = g_cd.queued_cmd.param_count;
    if (count < 0) count = 0;
    if (count > CD_FIFO_BYTES) count = CD_FIFO_BYTES;
    memcpy(g_cd.param_fifo, g_cd.queued_cmd.params, (size_t)count);
    g_cd.param_count = count;
    uint8_t command = g_cd.queued_cmd.cmd;
    memset(&g_cd.queued_cmd, 0, sizeof g_cd.queued_cmd);
    exec_command(command);
}

static void present_held_dataready(void) {
    g_cd.pending_present_due = 0;
    if (!g_cd.pending_dataready || g_cd.irq_flag) return;
    g_cd.pending_dataready = 0;
    cd_response_clear();
    cd_response_push(g_cd.pending_dataready_stat);
    g_cd.s_ring_read = g_cd.pending_dataready_slot & 7;
    if ((g_cd.request_reg & 0x80) && cd_fifo_consumed()) cd_slot_transfer(g_cd.s_ring_read);
    cd_timing_arm_target(cd_timing_held());
    cd_set_irq(CD_INT_DATA_READY);
    s_dataready_fires++;
}

/* The guest has not taken the last sector yet. */
static int consumer_behind(void) { return g_cd.pending_dataready || (g_cd.irq_flag && !cd_dma_active()); }

static void sector_due(void) {
    uint64_t rec = cd_timing_open(g_cd.next_sector_due ? g_cd.next_sector_due : cd_now());
    if (g_cd.irq_flag && cd_dma_active()) {
        int stored = read_sector_at_with_raw(g_cd.read_min, g_cd.read_sec, g_cd.read_sect, 0);
        cd_advance_position();
        if (stored) {
            cd_timing_flag(rec, 0x03);
            g_cd.s_ring_read = g_cd.s_ring_write;
            if ((g_cd.request_reg & 0x80) && cd_fifo_consumed()) cd_slot_transfer(g_cd.s_ring_read);
        }
    } else if (g_cd.irq_flag) {
        int stored = read_sector_at_with_raw(g_cd.read_min, g_cd.read_sec, g_cd.read_sect, 0);
        cd_advance_position();
        if (stored) {
            if (g_cd.pending_dataready) {
                s_int1_lost++;
                cd_timing_flag(cd_timing_held(), 0x08);
                trace_cdrom('P', 0, (uint32_t)g_cd.last_sector_lba, 0);
            }
            g_cd.pending_dataready = 1;
            g_cd.pending_dataready_stat = g_cd.stat_reg;
            g_cd.pending_dataready_slot = g_cd.s_ring_write;
            s_int1_pended++;
            cd_timing_flag(rec, 0x05);
            cd_timing_note_held(rec);
        }
    } else {
        if (!cd_fifo_consumed()) trace_cdrom('O', 0, (uint32_t)g_cd.s_data_fifo.pos, 0);
        deliver_read_sector_with_raw(0);
    }
}

/* A sped-up plain data read waits up to one normal sector period for a
 * guest that has not taken the last sector. */
static int accel_hold_applies(void) {
    return !g_cda.xa_stream_active && !(g_cd.mode_reg & (CD_MODE_FILTER | CD_MODE_WHOLE_SECTOR | CD_MODE_XA)) &&
           g_disc_speed_divisor != 1 && consumer_behind() && g_cd.s_accel_block_accum < sector_base();
}

static void read_step(uint32_t n) {
    if (g_cd_warm.s_warm_route_active && consumer_behind()) {
        g_cd_warm.s_warm_route_consumer_waits++;
        g_cd_warm.s_warm_route_consumer_wait_cycles += n;
        return;
    }
    if (accel_hold_applies()) {
        g_cd.s_accel_block_accum += (int32_t)(n > 0x7FFFFFFFu ? 0x7FFFFFFF : n);
        s_accel_consumer_waits++;
        s_accel_consumer_wait_cycles += n;
        return;
    }
    int64_t left = (int64_t)g_cd.read_delay - n;
    g_cd.read_delay = left < -0x7FFFFFFF ? -0x7FFFFFFF : (int32_t)left;
    if (g_cd.read_delay > 0) return;
    sector_due();
    if (!g_cd.reading) return;
    g_cd.s_accel_block_accum = 0;
    int32_t scaled = cd_scaled_sector_delay(sector_base());
    int64_t next = (int64_t)scaled + g_cd.read_delay;
    g_cd.read_delay = next > 0 ? (int32_t)next : scaled;
    g_cd.next_sector_due = cd_now() + (uint32_t)g_cd.read_delay;
}

void cdrom_advance(uint32_t n) {
    process_lid_state();
    present_cdrom_irq();
    int skip_queue = 0;
    if (g_cd.pending.active && cd_now() >= g_cd.pending.due) {
        if (g_cd.irq_flag) skip_queue = 1;
        else process_pending();
    }
    if (!skip_queue && g_cd.queued_cmd.queued && g_cd.irq_flag == 0 && g_cd.queued_release_due &&
        cd_now() >= g_cd.queued_release_due) {
        release_queued();
    }
    if (g_cd.pending_present_due && cd_now() >= g_cd.pending_present_due) present_held_dataready();
    if (g_cd.reading) read_step(n);
    process_cdda_stream(n);
    if (g_cda.xa_data_end_pending && g_cd.irq_flag == 0) {
        g_cda.xa_data_end_pending = 0;
        cd_respond1(g_cd.stat_reg, CD_INT_DATA_END);
    }
    process_lid_state();
    present_cdrom_irq();
}

void cdrom_tick(void) {
    cdrom_advance(33868);
}

/* ---- Next event ------------------------------------------------------------------------ */

static uint32_t min_u32(uint32_t a, uint32_t b) { return a < b ? a : b; }

/* A raised interrupt waits for the guest, not for time: only an unlatched
 * one's presentation is an event. */
static uint32_t presentation_wait(void) {
    if (g_cd.cdrom_intc_request_latched) return 0xFFFFFFFFu;
    return g_cd.cdrom_irq_present_due ? cd_until(g_cd.cdrom_irq_present_due) : 0;
}

uint32_t cdrom_cycles_to_irq(uint32_t mask) {
    if (!(mask & 4u)) return 0xFFFFFFFFu;
    uint32_t r;
    if (g_cd.irq_flag & g_cd.irq_enable & 7u) {
        r = presentation_wait();
        if (g_cd.pending.active && cd_now() < g_cd.pending.due) r = min_u32(r, cd_until(g_cd.pending.due));
    } else {
        r = 0xFFFFFFFFu;
        if (g_cd.pending.active && (g_cd.irq_flag == 0 || cd_now() < g_cd.pending.due)) r = cd_until(g_cd.pending.due);
        if (g_cd.irq_flag == 0 && g_cd.queued_cmd.queued && g_cd.queued_release_due)
            r = min_u32(r, cd_until(g_cd.queued_release_due));
    }
    if (g_cd.pending_present_due) r = min_u32(r, cd_until(g_cd.pending_present_due));
    if (g_cd.reading && !(g_cd_warm.s_warm_route_active && consumer_behind()) && g_cd.read_delay > 0)
        r = min_u32(r, (uint32_t)g_cd.read_delay);
    return r;
}

static uint32_t at_least_1(uint32_t v) { return v == 0 ? 1 : v; }

uint32_t cdrom_cycles_to_internal_event(void) {
    uint32_t r = 0xFFFFFFFFu;
    if ((g_cd.irq_flag & g_cd.irq_enable & 7u) && !g_cd.cdrom_intc_request_latched)
        r = min_u32(r, at_least_1(g_cd.cdrom_irq_present_due ? cd_until(g_cd.cdrom_irq_present_due) : 0));
    if (g_cd.pending.active && (cd_now() < g_cd.pending.due || g_cd.irq_flag == 0))
        r = min_u32(r, at_least_1(cd_until(g_cd.pending.due)));
    if (g_cd.pending_present_due) r = min_u32(r, at_least_1(cd_until(g_cd.pending_present_due)));
    if (g_cd.queued_cmd.queued && g_cd.queued_release_due) r = min_u32(r, at_least_1(cd_until(g_cd.queued_release_due)));
    if (g_cd.reading) {
        int32_t wait = accel_hold_applies() ? sector_base() - g_cd.s_accel_block_accum : g_cd.read_delay;
        r = min_u32(r, at_least_1(wait > 0 ? (uint32_t)wait : 0));
    }
    if (g_cda.cdda_playing) r = min_u32(r, at_least_1(g_cda.cdda_delay > 0 ? (uint32_t)g_cda.cdda_delay : 0));
    if (g_cd.s_lid.open && g_cd.s_lid.close_cycle) r = min_u32(r, at_least_1(cd_until(g_cd.s_lid.close_cycle)));
    return r;
}
