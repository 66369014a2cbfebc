/* Loading faster without changing what the guest receives: warm read routes
 * served at a configured rate, a resident data pack completing or feeding
 * guest reads from the host, a short boost after a state load, and the
 * queries that tell the host whether a load is going on. */
#include <stdio.h>
#include <string.h>

#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/disc_image.h"

CdromWarmState g_cd_warm;

enum { BOOST_VBLANKS = 180, BOOST_CAP = 4096, ROUTES_MAX = 16, ROUTE_LBAS = 64 };

/* ---- Warm routes -------------------------------------------------------------------- */

void cd_warm_reset(void) {
    memset(&g_cd_warm, 0, sizeof g_cd_warm);
    g_cd_warm.s_warm_route_armed_lba = -1;
    g_cd_warm.s_warm_route_active_index = -1;
    g_cd_warm.s_warm_route_last_lba = -1;
}

static void disarm(void) {
    g_cd_warm.s_warm_route_armed = 0;
    g_cd_warm.s_warm_route_armed_lba = -1;
}

void cd_warm_route_end(void) {
    g_cd_warm.s_warm_route_active = 0;
    g_cd_warm.s_warm_route_active_index = -1;
    g_cd_warm.s_warm_route_next = 0;
    disarm();
}

static const CdromWarmRoute* active_route(void) {
    int32_t i = g_cd_warm.s_warm_route_active_index;
    return (i >= 0 && i < g_cd_warm.s_warm_routes_count) ? &g_cd_warm.s_warm_routes[i] : 0;
}

int cdrom_register_warm_route(int32_t arm_lba, const int32_t* lbas, int count, int rate) {
    if (count < 1 || count > ROUTE_LBAS || !lbas || arm_lba < 0 || g_cd_warm.s_warm_routes_count >= ROUTES_MAX)
        return 0;
    CdromWarmRoute* r = &g_cd_warm.s_warm_routes[g_cd_warm.s_warm_routes_count++];
    memset(r, 0, sizeof *r);
    r->arm_lba = arm_lba;
    memcpy(r->lbas, lbas, sizeof(int32_t) * (size_t)count);
    r->count = count;
    r->rate = rate < 1 ? 1 : rate > 4096 ? 4096 : rate;
    g_cd_warm.s_warm_route_configured = 1;
    g_cd_warm.s_warm_route_enabled = 1;
    cd_warm_route_end();
    g_cd_warm.s_warm_route_last_lba = -1;
    return 1;
}

int cdrom_warm_route_set_enabled(int on) {
    g_cd_warm.s_warm_route_enabled = on != 0;
    if (!on) cd_warm_route_end();
    return g_cd_warm.s_warm_route_enabled;
}

void cd_warm_route_match(int32_t t) {
    if (!g_cd_warm.s_warm_route_configured || !g_cd_warm.s_warm_route_enabled) return;
    for (int32_t i = 0; i < g_cd_warm.s_warm_routes_count; ++i) {
        if (g_cd_warm.s_warm_routes[i].arm_lba == t) {
            g_cd_warm.s_warm_route_armed = 1;
            g_cd_warm.s_warm_route_armed_lba = t;
            g_cd_warm.s_warm_route_active = 0;
            g_cd_warm.s_warm_route_active_index = -1;
            g_cd_warm.s_warm_route_next = 0;
            g_cd_warm.s_warm_route_last_lba = t;
            return;
        }
    }
    if (g_cd_warm.s_warm_route_active) {
        if (t == g_cd_warm.s_warm_route_last_lba) return;
        const CdromWarmRoute* r = active_route();
        if (r && g_cd_warm.s_warm_route_next < r->count && r->lbas[g_cd_warm.s_warm_route_next] == t) {
            g_cd_warm.s_warm_route_last_lba = t;
            g_cd_warm.s_warm_route_next++;
            return;
        }
        g_cd_warm.s_warm_route_mismatches++;
        cd_warm_route_end();
        g_cd_warm.s_warm_route_last_lba = -1;
        return;
    }
    if (!g_cd_warm.s_warm_route_armed) return;
    for (int32_t i = 0; i < g_cd_warm.s_warm_routes_count; ++i) {
        const CdromWarmRoute* r = &g_cd_warm.s_warm_routes[i];
        if (r->arm_lba == g_cd_warm.s_warm_route_armed_lba && r->lbas[0] == t) {
            g_cd_warm.s_warm_route_active_index = i;
            g_cd_warm.s_warm_route_matches++;
            disarm();
            g_cd_warm.s_warm_route_active = 1;
            g_cd_warm.s_warm_route_next = 1;
            g_cd_warm.s_warm_route_last_lba = t;
            return;
        }
    }
    g_cd_warm.s_warm_route_mismatches++;
    disarm();
}

int32_t cd_warm_route_rate(void) {
    const CdromWarmRoute* r = active_route();
    return r ? r->rate : 0;
}

int32_t cd_warm_route_sector_delay(void) {
    const CdromWarmRoute* r = active_route();
    if (!r) return CD_ROUTE_FALLBACK_DELAY;
    int32_t d = CD_FRAME_CYCLES / r->rate;
    return d < CD_MIN_DELAY ? CD_MIN_DELAY : d;
}

void cd_warm_route_count_sector(void) { g_cd_warm.s_warm_route_sectors++; }

/* ---- Resident data: completing and feeding guest reads ---------------------------------- */

static int guest_idle_on_drive(void) {
    return g_cd.irq_flag == 0 && !g_cd.pending_dataready && g_cd.pending_present_due == 0 && !g_cd.pending.active &&
           !g_cd.queued_cmd.queued && g_cd.param_count == 0 && g_cd.response_read >= g_cd.response_count &&
           !cd_dma_active();
}

/* Raw sector lba of the image is a form 1 data sector whose user data is
 * `user`. */
static int image_holds(int32_t lba, const uint8_t* user, uint8_t* raw) {
    if (!iso_read_raw_sector(g_cd_image, (uint32_t)lba, raw, CD_SECTOR_RAW)) return 0;
    return raw[15] == 2 && memcmp(raw + 16, raw + 20, 4) == 0 && (raw[18] & 0x6E) == 0x08 &&
           memcmp(raw + 24, user, CD_SECTOR_USER) == 0;
}

int cdrom_resident_complete_read(int32_t a, uint32_t n, const uint8_t* last, int (*fn)(void* user), void* user) {
    cd_host_enter();
    if (!last || !fn || n == 0 || !cdrom_has_disc() || a < 0) return 0;
    uint32_t count = iso_sector_count(g_cd_image);
    uint32_t ua = (uint32_t)a;
    if (ua >= count || ua > 0x7FFFFF00u || n > 0x7FFFFF00u - ua || ua + n > count) return 0;
    if (!g_cd.reading || g_cd.read_cmd != 0x06 || (g_cd.mode_reg & 0xDF) != 0x80) return 0;
    if (g_cda.xa_stream_active || g_cda.cdda_playing) return 0;
    if (a != g_cd.s_setloc_lba || cd_msf_to_lba(g_cd.read_min, g_cd.read_sec, g_cd.read_sect) != a) return 0;
    if (!guest_idle_on_drive() || g_cd.setloc_pending || !cd_fifo_consumed()) return 0;
    uint8_t raw[CD_SECTOR_RAW];
    int32_t lba = (int32_t)(ua + n - 1);
    if (!image_holds(lba, last, raw)) return 0;
    if (!fn(user)) return 0;

    /* As after delivering all n sectors and pausing; a read that delivered
     * is no silent one. */
    cd_stream_delivered();
    cd_stop_reading();
    cd_ring_clear();
    int32_t slot = (int32_t)(n & 7u);
    g_cd.s_ring_read = g_cd.s_ring_write = slot;
    CdromSlot* s = &g_cd.s_sector_ring[slot];
    int whole = (g_cd.mode_reg & CD_MODE_WHOLE_SECTOR) != 0;
    s->size = whole ? CD_SECTOR_WHOLE : CD_SECTOR_USER;
    memcpy(s->data, whole ? raw + 12 : raw + 24, (size_t)s->size);
    s->consumed = s->size;
    memcpy(g_cd.s_data_fifo.data, s->data, sizeof s->data);
    g_cd.s_data_fifo.size = s->size;
    g_cd.s_data_fifo.pos = whole ? 12 + CD_SECTOR_USER : CD_SECTOR_USER;
    g_cd.request_reg |= 0x80;

    memcpy(g_cd.last_sector_buffer, s->data, sizeof g_cd.last_sector_buffer);
    g_cd.last_sector_size = s->size;
    const CdromSectorHeader h = {raw[15], raw[16], raw[17], raw[18], raw[19]};
    cd_note_last_sector(lba, &h, 1);
    g_cd.setloc_pending = 0;
    cd_set_read_position_lba(a + (int32_t)n);
    cd_history_sector(lba, s->size, 1, 0, s->data);
    trace_cdrom('H', (uint32_t)a, n, 0);
    cd_reschedule();
    return 1;
}

int cdrom_resident_feed_sector(int32_t a, const uint8_t* data) {
    cd_host_enter();
    if (!data || !cdrom_has_disc() || a < 0 || a > 0x7FFFFF00 || (uint32_t)a >= iso_sector_count(g_cd_image)) return 0;
    if (!g_cd.reading || g_cd.read_cmd != 0x06 || (g_cd.mode_reg & 0xDF) != 0x80) return 0;
    if (g_cda.xa_stream_active || g_cda.xa_data_end_pending || g_cda.cdda_playing || g_cda.cdda_data_end_pending ||
        g_cd.setloc_pending)
        return 0;
    if (cd_msf_to_lba(g_cd.read_min, g_cd.read_sec, g_cd.read_sect) != a || !guest_idle_on_drive()) return 0;
    int whole_header_taken = g_cd.mode_reg == 0xA0 && g_cd.s_data_fifo.size == CD_SECTOR_WHOLE &&
                             g_cd.s_data_fifo.pos == 12 + CD_SECTOR_USER && g_cd.last_sector_mode == 0xA0 &&
                             g_cd.last_sector_have_raw == 1 && g_cd.last_sector_lba == a - 1;
    if (!cd_fifo_consumed() && !whole_header_taken) return 0;
    uint8_t raw[CD_SECTOR_RAW];
    int32_t abs = a + 150;
    if (!image_holds(a, data, raw) || raw[12] != cd_bcd(abs / 4500) || raw[13] != cd_bcd(abs / 75 % 60) ||
        raw[14] != cd_bcd(abs % 75))
        return 0;
    cd_timing_open(g_cd.next_sector_due ? g_cd.next_sector_due : cd_now());
    deliver_read_sector_with_raw(raw);
    g_cd.s_accel_block_accum = 0;
    int32_t base = (g_cd.mode_reg & CD_MODE_DOUBLE_SPEED) ? CD_SECTOR_DOUBLE : CD_SECTOR_SINGLE;
    g_cd.read_delay = cd_scaled_sector_delay(base);
    g_cd.next_sector_due = cd_now() + (uint32_t)g_cd.read_delay;
    trace_cdrom('H', (uint32_t)a, 1, 0);
    cd_reschedule();
    return 1;
}

/* ---- Post-load boost ------------------------------------------------------------------ */

static void cap_delays(int log) {
    uint64_t cap = cd_now() + BOOST_CAP;
    if (g_cd.pending.active && g_cd.pending.due > cap) {
        if (log)
            fprintf(stderr, "cdrom: savestate clamped pending cmd=0x%02X delay %d -> %d\n", g_cd.pending.cmd,
                    (int)cd_until(g_cd.pending.due), BOOST_CAP);
        g_cd.pending.due = cap;
    }
    if (g_cd.reading && !g_cda.xa_stream_active && g_cd.read_delay > BOOST_CAP) {
        if (log) fprintf(stderr, "cdrom: savestate clamped read_delay %d -> %d\n", (int)g_cd.read_delay, BOOST_CAP);
        g_cd.read_delay = BOOST_CAP;
        g_cd.next_sector_due = cap;
    }
    if (g_cd.cdrom_irq_present_due > cap) g_cd.cdrom_irq_present_due = cap;
}

void cdrom_accelerate_after_savestate(void) {
    cd_host_enter();
    g_cd_warm.s_savestate_cd_boost_vblanks = BOOST_VBLANKS;
    int log = cd_post_load_probe_on();
    cap_delays(log);
    if (log) fprintf(stderr, "cdrom: savestate boost armed for %d vblanks (delay cap %d)\n", BOOST_VBLANKS, BOOST_CAP);
    cd_reschedule();
}

void cdrom_savestate_boost_vblank(void) {
    if (g_cd_warm.s_savestate_cd_boost_vblanks <= 0) return;
    cd_host_enter();
    cap_delays(0);
    g_cd_warm.s_savestate_cd_boost_vblanks--;
    cd_reschedule();
}

int cdrom_savestate_cd_wait_active(void) {
    if (g_cd_warm.s_savestate_cd_boost_vblanks <= 0) return 0;
    return (g_cd.pending.active && cd_now() < g_cd.pending.due) || (g_cd.reading && !g_cda.xa_stream_active);
}

int cdrom_savestate_boost_vblanks_remaining(void) { return g_cd_warm.s_savestate_cd_boost_vblanks; }

/* ---- Load queries ------------------------------------------------------------------------ */

int cdrom_load_in_progress(void) {
    if (g_cda.xa_stream_active) return 0;
    if (g_cd.reading) return 1;
    return cd_burst_within(30);
}

int cdrom_data_read_active(void) { return g_cd.reading && !g_cda.xa_stream_active; }

int cdrom_data_load_read_now(void) {
    return g_cd.reading && !(g_cd.mode_reg & CD_MODE_XA) && !g_cda.xa_stream_active && !g_cda.cdda_playing;
}

int cdrom_xa_mode_enabled(void) { return (g_cd.mode_reg & CD_MODE_XA) != 0; }
