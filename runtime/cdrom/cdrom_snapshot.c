/* The drive's state as one little-endian block for machine-state images and
 * netplay digests: a base part older images carry alone, then four tagged
 * extensions. Times are stored relative to the cycle counter and nothing
 * host-specific is written, so equal drives give equal bytes and a block
 * restores at any cycle count. One walker serves writing, checking and
 * reading, so the three cannot drift apart; a block is parsed and checked
 * whole before any of it is applied. */
#include <string.h>

#include "psx_cycles.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/disc_image.h"

enum {
    LEN_BASE = CDROM_SNAPSHOT_BASE_BYTES,
    LEN_CDF2 = LEN_BASE + 20 + CD_RING_SLOTS * (CD_SECTOR_WHOLE + 8),
    LEN_CDF4 = LEN_CDF2 + 6,
    LEN_CDF5 = LEN_CDF4 + 12,
    LEN_CDF6 = LEN_CDF5 + 8
};

_Static_assert(LEN_CDF6 == CDROM_SNAPSHOT_BYTES, "snapshot length");

#define TAG(a, b, c, d) ((uint32_t)(a) | (uint32_t)(b) << 8 | (uint32_t)(c) << 16 | (uint32_t)(d) << 24)

/* The block's fields as stored (delays relative, flags as written). */
typedef struct SnapSlot {
    uint8_t data[CD_SECTOR_WHOLE];
    uint32_t consumed, size;
} SnapSlot;

typedef struct SnapImage {
    uint8_t index_reg, stat_reg, request_reg, irq_enable, irq_flag;
    uint32_t latched, generation, latched_generation, present_delay;
    uint8_t param_fifo[16];
    uint32_t param_count;
    uint8_t response_fifo[16];
    uint32_t response_read, response_count;
    uint8_t fifo_data[CD_SECTOR_WHOLE];
    uint32_t fifo_pos, fifo_unread, fifo_size;
    uint8_t last_buffer[CD_SECTOR_WHOLE];
    uint32_t last_lba, last_size;
    uint8_t reserved[16];
    uint32_t last_frame;
    uint8_t last_mode, last_have_raw, last_raw_mode, last_file, last_channel, last_submode, last_coding;
    uint8_t seek_min, seek_sec, seek_sect;
    uint32_t setloc_lba, seek_far, reading, read_min, read_sec, read_sect;
    uint8_t mode_reg, read_cmd;
    uint32_t read_delay;
    uint8_t filter_file, filter_channel, muted;
    uint32_t cdda_playing, cdda_track, cdda_lba, cdda_delay, cdda_end, xa_end;
    uint64_t cdda_played;
    uint32_t hist_l0, hist_l1, hist_r0, hist_r1;
    uint8_t xa_file, xa_channel, xa_coding;
    uint32_t xa_active, divisor, game_divisor, instant_rate;
    uint8_t pending_cmd;
    uint32_t pending_active, pending_delay, pending_phase;
    uint8_t queued_cmd, queued_params[16];
    uint32_t queued_count, queued_flag;
    uint8_t held, held_stat;
    /* "CDF2" */
    int has_cdf2;
    uint32_t tag2, ring_read, ring_write, held_slot, held_delay;
    SnapSlot slots[CD_RING_SLOTS];
    /* "CDF4" */
    int has_cdf4;
    uint32_t tag4;
    uint8_t setloc_pending, header_stale;
    /* "CDF5" */
    int has_cdf5;
    uint32_t tag5;
    uint8_t pending_vol[4], decode_vol[4];
    /* "CDF6" */
    int has_cdf6;
    uint32_t tag6, release_delay;
} SnapImage;

/* A cursor over a buffer (or none: only counting). Writing stops at the
 * first field that does not fit; reading refuses a field longer than what
 * remains. */
typedef struct Cursor {
    uint8_t* w;
    const uint8_t* r;
    const uint8_t* end;
    int total;
    int ok;
} Cursor;

static void pst_w_bytes(Cursor* c, const void* src, int n) {
    c->total += n;
    if (!c->w || !c->ok) return;
    if (c->end - c->w < n) {
        c->ok = 0;
        return;
    }
    memcpy(c->w, src, (size_t)n);
    c->w += n;
}

static void pst_r_bytes(Cursor* c, void* dst, int n) {
    if (!c->ok || c->end - c->r < n) {
        c->ok = 0;
        return;
    }
    memcpy(dst, c->r, (size_t)n);
    c->r += n;
    c->total += n;
}

/* Fields are moved byte-wise in little-endian order whichever way. */
static void io_bytes(Cursor* c, void* p, int n) {
    if (c->r) pst_r_bytes(c, p, n);
    else pst_w_bytes(c, p, n);
}

static void io_u8(Cursor* c, uint8_t* v) { io_bytes(c, v, 1); }

static void pst_w_u32(Cursor* c, uint32_t v) {
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    pst_w_bytes(c, b, 4);
}

static uint32_t pst_r_u32(Cursor* c) {
    uint8_t b[4] = {0, 0, 0, 0};
    pst_r_bytes(c, b, 4);
    return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

static void io_u32(Cursor* c, uint32_t* v) {
    if (c->r) *v = pst_r_u32(c);
    else pst_w_u32(c, *v);
}

static void io_u64(Cursor* c, uint64_t* v) {
    uint32_t lo = (uint32_t)*v, hi = (uint32_t)(*v >> 32);
    io_u32(c, &lo);
    io_u32(c, &hi);
    if (c->r) *v = (uint64_t)hi << 32 | lo;
}

/* Whether the reader has the bytes of an extension of n more bytes. */
static int more(const Cursor* c) { return !c->r || c->r < c->end; }

static void walk(Cursor* c, SnapImage* s) {
    io_u8(c, &s->index_reg);
    io_u8(c, &s->stat_reg);
    io_u8(c, &s->request_reg);
    io_u8(c, &s->irq_enable);
    io_u8(c, &s->irq_flag);
    io_u32(c, &s->latched);
    io_u32(c, &s->generation);
    io_u32(c, &s->latched_generation);
    io_u32(c, &s->present_delay);
    io_bytes(c, s->param_fifo, 16);
    io_u32(c, &s->param_count);
    io_bytes(c, s->response_fifo, 16);
    io_u32(c, &s->response_read);
    io_u32(c, &s->response_count);
    io_bytes(c, s->fifo_data, CD_SECTOR_WHOLE);
    io_u32(c, &s->fifo_pos);
    io_u32(c, &s->fifo_unread);
    io_u32(c, &s->fifo_size);
    io_bytes(c, s->last_buffer, CD_SECTOR_WHOLE);
    io_u32(c, &s->last_lba);
    io_u32(c, &s->last_size);
    io_bytes(c, s->reserved, 16);
    io_u32(c, &s->last_frame);
    io_u8(c, &s->last_mode);
    io_u8(c, &s->last_have_raw);
    io_u8(c, &s->last_raw_mode);
    io_u8(c, &s->last_file);
    io_u8(c, &s->last_channel);
    io_u8(c, &s->last_submode);
    io_u8(c, &s->last_coding);
    io_u8(c, &s->seek_min);
    io_u8(c, &s->seek_sec);
    io_u8(c, &s->seek_sect);
    io_u32(c, &s->setloc_lba);
    io_u32(c, &s->seek_far);
    io_u32(c, &s->reading);
    io_u32(c, &s->read_min);
    io_u32(c, &s->read_sec);
    io_u32(c, &s->read_sect);
    io_u8(c, &s->mode_reg);
    io_u8(c, &s->read_cmd);
    io_u32(c, &s->read_delay);
    io_u8(c, &s->filter_file);
    io_u8(c, &s->filter_channel);
    io_u8(c, &s->muted);
    io_u32(c, &s->cdda_playing);
    io_u32(c, &s->cdda_track);
    io_u32(c, &s->cdda_lba);
    io_u32(c, &s->cdda_delay);
    io_u32(c, &s->cdda_end);
    io_u32(c, &s->xa_end);
    io_u64(c, &s->cdda_played);
    io_u32(c, &s->hist_l0);
    io_u32(c, &s->hist_l1);
    io_u32(c, &s->hist_r0);
    io_u32(c, &s->hist_r1);
    io_u8(c, &s->xa_file);
    io_u8(c, &s->xa_channel);
    io_u8(c, &s->xa_coding);
    io_u32(c, &s->xa_active);
    io_u32(c, &s->divisor);
    io_u32(c, &s->game_divisor);
    io_u32(c, &s->instant_rate);
    io_u8(c, &s->pending_cmd);
    io_u32(c, &s->pending_active);
    io_u32(c, &s->pending_delay);
    io_u32(c, &s->pending_phase);
    io_u8(c, &s->queued_cmd);
    io_bytes(c, s->queued_params, 16);
    io_u32(c, &s->queued_count);
    io_u32(c, &s->queued_flag);
    io_u8(c, &s->held);
    io_u8(c, &s->held_stat);

    if (!more(c)) return;
    s->has_cdf2 = 1;
    io_u32(c, &s->tag2);
    io_u32(c, &s->ring_read);
    io_u32(c, &s->ring_write);
    io_u32(c, &s->held_slot);
    io_u32(c, &s->held_delay);
    for (int i = 0; i < CD_RING_SLOTS; ++i) {
        io_bytes(c, s->slots[i].data, CD_SECTOR_WHOLE);
        io_u32(c, &s->slots[i].consumed);
        io_u32(c, &s->slots[i].size);
    }
    if (!more(c)) return;
    s->has_cdf4 = 1;
    io_u32(c, &s->tag4);
    io_u8(c, &s->setloc_pending);
    io_u8(c, &s->header_stale);
    if (!more(c)) return;
    s->has_cdf5 = 1;
    io_u32(c, &s->tag5);
    io_bytes(c, s->pending_vol, 4);
    io_bytes(c, s->decode_vol, 4);
    if (!more(c)) return;
    s->has_cdf6 = 1;
    io_u32(c, &s->tag6);
    io_u32(c, &s->release_delay);
}

/* Scratch images: the drive runs on one thread, and a block is too large
 * for a small guest-thread stack. */
static SnapImage s_out, s_in;

/* Held-interrupt and queued-release times: 0 none, 1 reached, else the
 * distance + 1. */
static uint32_t plus_one_delay(uint64_t due) {
    if (!due) return 0;
    uint64_t now = cd_now();
    if (due <= now) return 1;
    uint64_t d = due - now + 1;
    return d > 0x80000000u ? 0x80000000u : (uint32_t)d;
}

static void capture(SnapImage* s) {
    memset(s, 0, sizeof *s);
    const CdromDrive* d = &g_cd;
    const CdromAudioState* a = cdrom_audio_state();
    s->index_reg = d->index_reg;
    s->stat_reg = d->stat_reg;
    s->request_reg = d->request_reg;
    s->irq_enable = d->irq_enable;
    s->irq_flag = d->irq_flag;
    s->latched = (uint32_t)d->cdrom_intc_request_latched;
    s->generation = (uint32_t)d->cdrom_irq_generation;
    s->latched_generation = (uint32_t)d->cdrom_intc_latched_generation;
    s->present_delay = d->cdrom_irq_present_due ? cd_until(d->cdrom_irq_present_due) : 0;
    memcpy(s->param_fifo, d->param_fifo, 16);
    s->param_count = (uint32_t)d->param_count;
    memcpy(s->response_fifo, d->response_fifo, 16);
    s->response_read = (uint32_t)d->response_read;
    s->response_count = (uint32_t)d->response_count;
    memcpy(s->fifo_data, d->s_data_fifo.data, CD_SECTOR_WHOLE);
    s->fifo_pos = (uint32_t)d->s_data_fifo.pos;
    s->fifo_unread = d->s_data_fifo.size > 0 && d->s_data_fifo.pos < d->s_data_fifo.size;
    s->fifo_size = (uint32_t)d->s_data_fifo.size;
    memcpy(s->last_buffer, d->last_sector_buffer, CD_SECTOR_WHOLE);
    s->last_lba = (uint32_t)d->last_sector_lba;
    s->last_size = (uint32_t)d->last_sector_size;
    s->last_frame = 0; /* host-specific: equal drives give equal bytes */
    s->last_mode = d->last_sector_mode;
    s->last_have_raw = d->last_sector_have_raw;
    s->last_raw_mode = d->last_sector_raw_mode;
    s->last_file = d->last_sector_xa_file;
    s->last_channel = d->last_sector_xa_channel;
    s->last_submode = d->last_sector_xa_submode;
    s->last_coding = d->last_sector_xa_coding;
    s->seek_min = d->seek_min;
    s->seek_sec = d->seek_sec;
    s->seek_sect = d->seek_sect;
    s->setloc_lba = (uint32_t)d->s_setloc_lba;
    s->seek_far = (uint32_t)d->setloc_seek_far;
    s->reading = (uint32_t)d->reading;
    s->read_min = (uint32_t)d->read_min;
    s->read_sec = (uint32_t)d->read_sec;
    s->read_sect = (uint32_t)d->read_sect;
    s->mode_reg = d->mode_reg;
    s->read_cmd = d->read_cmd;
    s->read_delay = (uint32_t)d->read_delay;
    s->filter_file = d->filter_file;
    s->filter_channel = d->filter_channel;
    s->muted = d->cd_muted;
    s->cdda_playing = (uint32_t)a->cdda_playing;
    s->cdda_track = (uint32_t)a->cdda_track;
    s->cdda_lba = (uint32_t)a->cdda_lba;
    s->cdda_delay = (uint32_t)a->cdda_delay;
    s->cdda_end = (uint32_t)a->cdda_data_end_pending;
    s->xa_end = (uint32_t)a->xa_data_end_pending;
    s->cdda_played = a->cdda_sectors_played;
    s->hist_l0 = (uint32_t)a->xa_hist_l[0];
    s->hist_l1 = (uint32_t)a->xa_hist_l[1];
    s->hist_r0 = (uint32_t)a->xa_hist_r[0];
    s->hist_r1 = (uint32_t)a->xa_hist_r[1];
    s->xa_file = a->xa_stream_file;
    s->xa_channel = a->xa_stream_channel;
    s->xa_coding = a->xa_stream_coding;
    s->xa_active = (uint32_t)a->xa_stream_active;
    s->divisor = (uint32_t)g_disc_speed_divisor;
    s->game_divisor = (uint32_t)g_game_divisor;
    s->instant_rate = (uint32_t)g_instant_max_per_frame;
    s->pending_cmd = d->pending.cmd;
    s->pending_active = (uint32_t)d->pending.active;
    s->pending_delay = d->pending.active ? cd_until(d->pending.due) : 0;
    s->pending_phase = (uint32_t)d->pending.phase;
    s->queued_cmd = d->queued_cmd.cmd;
    memcpy(s->queued_params, d->queued_cmd.params, 16);
    s->queued_count = (uint32_t)d->queued_cmd.param_count;
    s->queued_flag = (uint32_t)d->queued_cmd.queued;
    s->held = d->pending_dataready;
    s->held_stat = d->pending_dataready_stat;
    s->has_cdf2 = s->has_cdf4 = s->has_cdf5 = s->has_cdf6 = 1;
    s->tag2 = TAG('C', 'D', 'F', '2');
    s->ring_read = (uint32_t)d->s_ring_read;
    s->ring_write = (uint32_t)d->s_ring_write;
    s->held_slot = (uint32_t)d->pending_dataready_slot;
    s->held_delay = plus_one_delay(d->pending_present_due);
    for (int i = 0; i < CD_RING_SLOTS; ++i) {
        memcpy(s->slots[i].data, d->s_sector_ring[i].data, CD_SECTOR_WHOLE);
        s->slots[i].consumed = (uint32_t)d->s_sector_ring[i].consumed;
        s->slots[i].size = (uint32_t)d->s_sector_ring[i].size;
    }
    s->tag4 = TAG('C', 'D', 'F', '4');
    s->setloc_pending = (uint8_t)(d->setloc_pending != 0);
    s->header_stale = (uint8_t)(d->last_sector_header_stale != 0);
    s->tag5 = TAG('C', 'D', 'F', '5');
    memcpy(s->pending_vol, d->cd_pending_vol, 4);
    memcpy(s->decode_vol, d->cd_decode_vol, 4);
    s->tag6 = TAG('C', 'D', 'F', '6');
    s->release_delay = plus_one_delay(d->queued_release_due);
}

static int cdrom_snap_emit(uint8_t* buffer, int size) {
    capture(&s_out);
    Cursor c = {buffer, 0, buffer ? buffer + size : 0, 0, 1};
    walk(&c, &s_out);
    return buffer ? c.ok : c.total;
}

int cdrom_snapshot_bytes(void) { return cdrom_snap_emit(0, 0); }

int cdrom_snapshot_write(uint8_t* buffer) {
    if (!buffer) return 0;
    /* Countdowns are kept per step: bring the drive up to the counter first
     * so that every delay in the block is relative to it. */
    psx_devices_service_to_now();
    return cdrom_snap_emit(buffer, CDROM_SNAPSHOT_BYTES);
}

/* Parses the block into s and checks it whole; 1 when acceptable. */
static int parse(const uint8_t* b, int n, SnapImage* s) {
    if (!b) return 0;
    if (n != LEN_BASE && n != LEN_CDF2 && n != LEN_CDF4 && n != LEN_CDF5 && n != LEN_CDF6) return 0;
    memset(s, 0, sizeof *s);
    Cursor c = {0, b, b + n, 0, 1};
    walk(&c, s);
    if (!c.ok || c.total != n) return 0;
    if (!s->has_cdf2) return 1;
    if (s->tag2 != TAG('C', 'D', 'F', '2') || s->ring_read > 7 || s->ring_write > 7 || s->held_slot > 7 ||
        s->held_delay > CD_HELD_IRQ_DELAY + 1)
        return 0;
    for (int i = 0; i < CD_RING_SLOTS; ++i) {
        if ((int32_t)s->slots[i].consumed < 0 || s->slots[i].size < s->slots[i].consumed ||
            s->slots[i].size > CD_SECTOR_WHOLE)
            return 0;
    }
    if (s->has_cdf4 && (s->tag4 != TAG('C', 'D', 'F', '4') || s->setloc_pending > 1 || s->header_stale > 1))
        return 0;
    if (s->has_cdf5 && s->tag5 != TAG('C', 'D', 'F', '5')) return 0;
    if (s->has_cdf6 && (s->tag6 != TAG('C', 'D', 'F', '6') || s->release_delay > CD_IRQ_PRESENT_DELAY + 1))
        return 0;
    return 1;
}

int cdrom_snapshot_validate(const uint8_t* buffer, int length) { return parse(buffer, length, &s_in); }

static int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

/* Positions a running drive reaches: minutes of a Setloc and of reading on
 * past it for a long time; an LBA from 00:00:00 (-150) to there. Beyond them
 * the drive's position arithmetic (LBA + 150, the next sector) overflows. */
#define CD_MAX_MINUTES PSX_DISC_MAX_MINUTES
#define CD_MAX_LBA PSX_DISC_MAX_LBA
static int32_t position(uint32_t stored) { return clamp((int32_t)stored, -150, CD_MAX_LBA); }

static uint64_t after_plus_one(uint32_t stored) { return stored > 0 ? cd_now() + stored - 1 : 0; }

static void apply(const SnapImage* s) {
    CdromDrive* d = &g_cd;
    CdromAudioState* a = cdrom_audio_state();
    uint64_t now = cd_now();
    d->index_reg = s->index_reg;
    d->stat_reg = s->stat_reg;
    d->request_reg = s->request_reg;
    d->irq_enable = s->irq_enable;
    d->irq_flag = s->irq_flag;
    d->cdrom_intc_request_latched = (int32_t)s->latched;
    d->cdrom_irq_generation = (int32_t)s->generation;
    d->cdrom_intc_latched_generation = (int32_t)s->latched_generation;
    d->masked_traced_generation = -1;
    memcpy(d->param_fifo, s->param_fifo, 16);
    /* Counts beyond the FIFOs cannot come from a running drive; kept in
     * range so no register read or push leaves the arrays. */
    d->param_count = clamp((int32_t)s->param_count, 0, CD_FIFO_BYTES);
    memcpy(d->response_fifo, s->response_fifo, 16);
    d->response_count = clamp((int32_t)s->response_count, 0, CD_FIFO_BYTES);
    d->response_read = clamp((int32_t)s->response_read, 0, CD_FIFO_BYTES);
    memcpy(d->s_data_fifo.data, s->fifo_data, CD_SECTOR_WHOLE);
    d->s_data_fifo.size = s->fifo_size > CD_SECTOR_WHOLE ? 0 : (int32_t)s->fifo_size;
    d->s_data_fifo.pos = (int32_t)s->fifo_pos < 0 || (int32_t)s->fifo_pos > d->s_data_fifo.size ? 0 : (int32_t)s->fifo_pos;

    memset(d->s_sector_ring, 0, sizeof d->s_sector_ring);
    memcpy(d->s_sector_ring[0].data, d->s_data_fifo.data, CD_SECTOR_WHOLE);
    d->s_sector_ring[0].size = d->s_data_fifo.size;
    d->s_sector_ring[0].consumed = d->s_data_fifo.pos;
    d->s_ring_read = d->s_ring_write = d->pending_dataready_slot = 0;
    d->pending_present_due = 0;
    d->queued_release_due = 0;
    d->last_sector_header_stale = 0;
    d->setloc_pending = 0;

    memcpy(d->last_sector_buffer, s->last_buffer, CD_SECTOR_WHOLE);
    d->last_sector_lba = (int32_t)s->last_lba == -1 ? -1 : position(s->last_lba);
    d->last_sector_size = clamp((int32_t)s->last_size, 0, CD_SECTOR_WHOLE);
    d->last_sector_frame = s->last_frame;
    d->last_sector_mode = s->last_mode;
    d->last_sector_have_raw = s->last_have_raw;
    d->last_sector_raw_mode = s->last_raw_mode;
    d->last_sector_xa_file = s->last_file;
    d->last_sector_xa_channel = s->last_channel;
    d->last_sector_xa_submode = s->last_submode;
    d->last_sector_xa_coding = s->last_coding;
    d->seek_min = s->seek_min;
    d->seek_sec = s->seek_sec;
    d->seek_sect = s->seek_sect;
    d->s_setloc_lba = (int32_t)s->setloc_lba == -1 ? -1 : position(s->setloc_lba);
    d->setloc_seek_far = (int32_t)s->seek_far;
    d->reading = (int32_t)s->reading;
    d->read_min = clamp((int32_t)s->read_min, 0, CD_MAX_MINUTES);
    d->read_sec = clamp((int32_t)s->read_sec, 0, 59);
    d->read_sect = clamp((int32_t)s->read_sect, 0, 74);
    d->mode_reg = s->mode_reg;
    d->read_cmd = s->read_cmd;
    d->read_delay = (int32_t)s->read_delay;
    d->s_accel_block_accum = 0;
    d->filter_file = s->filter_file;
    d->filter_channel = s->filter_channel;
    d->cd_muted = s->muted;
    a->cdda_playing = (int32_t)s->cdda_playing;
    a->cdda_track = (int32_t)s->cdda_track;
    a->cdda_lba = position(s->cdda_lba);
    a->cdda_delay = clamp((int32_t)s->cdda_delay, 0, CDROM_CDDA_SECTOR_CYCLES);
    a->cdda_data_end_pending = (int32_t)s->cdda_end;
    a->xa_data_end_pending = (int32_t)s->xa_end;
    a->cdda_sectors_played = s->cdda_played;
    a->xa_hist_l[0] = (int32_t)s->hist_l0;
    a->xa_hist_l[1] = (int32_t)s->hist_l1;
    a->xa_hist_r[0] = (int32_t)s->hist_r0;
    a->xa_hist_r[1] = (int32_t)s->hist_r1;
    a->xa_stream_file = s->xa_file;
    a->xa_stream_channel = s->xa_channel;
    a->xa_stream_coding = s->xa_coding;
    a->xa_stream_active = (int32_t)s->xa_active;
    g_disc_speed_divisor = (int32_t)s->divisor;
    g_game_divisor = (int32_t)s->game_divisor;
    g_instant_max_per_frame = clamp((int32_t)s->instant_rate, 1, 4096);
    d->pending.cmd = s->pending_cmd;
    d->pending.active = (int32_t)s->pending_active;
    d->pending.phase = (int32_t)s->pending_phase;
    /* A delay with its top bit set is behind the counter: due at once. */
    d->pending.due = d->pending.active ? now + ((int32_t)s->pending_delay > 0 ? s->pending_delay : 0u) : 0;
    d->queued_cmd.cmd = s->queued_cmd;
    memcpy(d->queued_cmd.params, s->queued_params, 16);
    d->queued_cmd.param_count = clamp((int32_t)s->queued_count, 0, CD_FIFO_BYTES);
    d->queued_cmd.queued = (int32_t)s->queued_flag;
    d->pending_dataready = s->held;
    d->pending_dataready_stat = s->held_stat;

    if (s->has_cdf2) {
        d->s_ring_read = (int32_t)s->ring_read;
        d->s_ring_write = (int32_t)s->ring_write;
        d->pending_dataready_slot = (int32_t)s->held_slot;
        d->pending_present_due = after_plus_one(s->held_delay);
        for (int i = 0; i < CD_RING_SLOTS; ++i) {
            memcpy(d->s_sector_ring[i].data, s->slots[i].data, CD_SECTOR_WHOLE);
            d->s_sector_ring[i].consumed = (int32_t)s->slots[i].consumed;
            d->s_sector_ring[i].size = (int32_t)s->slots[i].size;
        }
    }
    if (s->has_cdf4) {
        d->setloc_pending = s->setloc_pending;
        d->last_sector_header_stale = s->header_stale;
    }
    if (s->has_cdf5) {
        memcpy(d->cd_pending_vol, s->pending_vol, 4);
        memcpy(d->cd_decode_vol, s->decode_vol, 4);
    }
    if (s->has_cdf6) d->queued_release_due = after_plus_one(s->release_delay);

    d->cdrom_irq_present_due = (int32_t)s->present_delay > 0 ? now + s->present_delay : 0;
    d->next_sector_due = d->reading && d->read_delay > 0 ? now + (uint32_t)d->read_delay : 0;

    cd_lid_reset();
    if (g_cd_image) {
        if ((d->stat_reg & 0x11) == 0x11) {
            d->s_lid.open = 1;
            d->s_lid.close_cycle = now + CD_LID_OPEN_CYCLES;
            d->s_lid.shell_open_latch = 1;
        } else if (d->stat_reg & CD_STAT_SHELL_OPEN) {
            d->s_lid.shell_open_latch = 1;
        }
    }
}

int cdrom_snapshot_read(const uint8_t* buffer, int length) {
    psx_devices_note_change();
    if (!parse(buffer, length, &s_in)) return 0;
    apply(&s_in);
    return 1;
}
