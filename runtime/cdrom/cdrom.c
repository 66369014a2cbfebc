/* The CD-ROM controller: register file, command set, responses and the way a
 * pending interrupt reaches the interrupt controller. Reads and their timing
 * are in cdrom_read.c, the lid in cdrom_lid.c. */
#include <string.h>

#include "psx_cycles.h"
#include "psx_irq.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/disc_image.h"
#include "runtime/spu/spu.h"

/* Volumes start at unity (left to left, right to right); a controller reset
 * keeps them. */
CdromDrive g_cd = {.cd_pending_vol = {0x80, 0x00, 0x00, 0x80}, .cd_decode_vol = {0x80, 0x00, 0x00, 0x80}};
void* g_cd_image;
int32_t g_disc_speed_divisor = 1, g_game_divisor = 1, g_instant_max_per_frame = 32;

/* ---- Small helpers ------------------------------------------------------------ */

uint64_t cd_now(void) { return psx_cycle_count; }

uint32_t cd_until(uint64_t t) {
    uint64_t now = cd_now();
    if (t <= now) return 0;
    uint64_t d = t - now;
    return d > 0x7FFFFFFFu ? 0x7FFFFFFFu : (uint32_t)d;
}

uint8_t cd_bcd(int32_t v) {
    if (v < 0) v = 0;
    return (uint8_t)((((v / 10) % 10) << 4) | (v % 10));
}

static int bcd_valid(uint8_t b) { return (b & 0x0Fu) <= 9u && (b >> 4) <= 9u; }
static int32_t from_bcd(uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); }

static int32_t clamp_i64(int64_t v) {
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
    if (v < -0x7FFFFFFF) return -0x7FFFFFFF;
    return (int32_t)v;
}

int32_t cd_msf_to_lba(int32_t m, int32_t s, int32_t f) {
    return clamp_i64((int64_t)m * 4500 + (int64_t)s * 75 + f - 150);
}

int32_t cd_read_position(void) { return clamp_i64((int64_t)g_cd.read_min * 4500 + (int64_t)g_cd.read_sec * 75 + g_cd.read_sect); }

void cd_set_read_position_lba(int32_t lba) {
    int32_t a = lba < -150 ? 0 : lba + 150;
    g_cd.read_min = a / 4500;
    g_cd.read_sec = a / 75 % 60;
    g_cd.read_sect = a % 75;
}

int cdrom_has_disc(void) { return g_cd_image != 0 && !g_cd.s_lid.open; }

/* ---- Responses and interrupts ---------------------------------------------------- */

void cd_response_clear(void) { g_cd.response_count = g_cd.response_read = 0; }

void cd_response_push(uint8_t b) {
    if (g_cd.response_count < 0) g_cd.response_count = 0;
    if (g_cd.response_count >= CD_FIFO_BYTES) return;
    g_cd.response_fifo[g_cd.response_count++] = b;
}

void cd_set_irq(uint8_t kind) {
    g_cd.cdrom_irq_generation++;
    g_cd.irq_flag = kind;
    g_cd.cdrom_intc_request_latched = 0;
    g_cd.cdrom_irq_present_due = cd_now() + CD_IRQ_PRESENT_DELAY;
    if (kind == CD_INT_DATA_READY) cd_timing_note_armed();
    trace_cdrom('I', 0, kind, 0);
    cd_event_aux(10, 19, kind);
}

void cd_respond1(uint8_t stat, uint8_t kind) {
    cd_response_clear();
    cd_response_push(stat);
    cd_set_irq(kind);
}

void cd_respond2(uint8_t a, uint8_t b, uint8_t kind) {
    cd_response_clear();
    cd_response_push(a);
    cd_response_push(b);
    cd_set_irq(kind);
}

static void answer(uint8_t kind, const uint8_t* bytes, int n) {
    cd_response_clear();
    for (int i = 0; i < n; ++i) cd_response_push(bytes[i]);
    cd_set_irq(kind);
}

/* Raises the current interrupt at the interrupt controller once it is
 * enabled, due and not raised yet. Flag bits 3 and 4 never take part. */
static void fire_cdrom_irq(void) {
    if (!g_cd.irq_flag || g_cd.cdrom_intc_request_latched) return;
    if (!(g_cd.irq_flag & g_cd.irq_enable & 7u)) {
        if (g_cd.masked_traced_generation != g_cd.cdrom_irq_generation) {
            g_cd.masked_traced_generation = g_cd.cdrom_irq_generation;
            trace_cdrom('f', 0, g_cd.irq_flag, 0);
        }
        return;
    }
    if (g_cd.cdrom_irq_present_due != 0 && cd_now() < g_cd.cdrom_irq_present_due) return;
    psx_irq_raise(2, g_cd.irq_flag);
    g_cd.cdrom_intc_request_latched = 1;
    g_cd.cdrom_intc_latched_generation = g_cd.cdrom_irq_generation;
    if (g_cd.irq_flag == CD_INT_DATA_READY) cd_timing_note_raised();
    trace_cdrom('F', 0, g_cd.irq_flag, 0);
    cd_event(3, 2);
}

void present_cdrom_irq(void) { fire_cdrom_irq(); }

/* ---- Stopping things --------------------------------------------------------------- */

void cd_stop_reading(void) {
    if (g_cd.reading) cd_stream_ended();
    g_cd.reading = 0;
    g_cd.read_cmd = 0;
    g_cd.read_delay = 0;
    g_cd.next_sector_due = 0;
    g_cd.pending_dataready = 0;
    g_cd.pending_present_due = 0;
}

void cd_stop_audio(void) { cdrom_audio_stop(); }

void cd_xa_forget(void) { cdrom_audio_forget_xa(); }

void cd_xa_reset(void) {
    cd_xa_forget();
    spu_cd_audio_reset();
}

void cd_ring_clear(void) {
    memset(g_cd.s_sector_ring, 0, sizeof g_cd.s_sector_ring);
    g_cd.s_ring_read = g_cd.s_ring_write = 0;
    g_cd.s_data_fifo.size = g_cd.s_data_fifo.pos = 0;
}

/* ---- Second responses ---------------------------------------------------------------- */

static void schedule_second(uint8_t command, int32_t delay, int probe_kind) {
    if (delay < 1) delay = 1;
    g_cd.pending.cmd = command;
    g_cd.pending.active = 1;
    g_cd.pending.phase = 1;
    g_cd.pending.due = cd_now() + (uint32_t)delay;
    if (probe_kind >= 0) cd_probe_delay(probe_kind, delay);
}

void process_pending(void) {
    uint8_t command = g_cd.pending.cmd;
    g_cd.pending.active = 0;
    g_cd.pending.phase = 0;
    g_cd.pending.due = 0;
    cd_response_clear();
    switch (command) {
    case 0x07: /* MotorOn */
        g_cd.stat_reg |= CD_STAT_MOTOR;
        cd_respond1(g_cd.stat_reg, CD_INT_COMPLETE);
        break;
    case 0x08: /* Stop */
        g_cd.stat_reg &= 0x1D;
        cd_respond1(g_cd.stat_reg, CD_INT_COMPLETE);
        break;
    case 0x09: /* Pause */
        g_cd.stat_reg &= 0xDF;
        cd_respond1(g_cd.stat_reg, CD_INT_COMPLETE);
        break;
    case 0x0A: /* Init */
        g_cd.last_sector_have_raw = 0xFF;
        cd_respond1(g_cd.stat_reg, CD_INT_COMPLETE);
        break;
    case 0x15:
    case 0x16: /* SeekL, SeekP */
        g_cd.last_sector_have_raw = 0xFF;
        g_cd.setloc_seek_far = 0;
        g_cd.setloc_pending = 0;
        g_cd.stat_reg = (uint8_t)((g_cd.stat_reg & 0xBF) | CD_STAT_READING);
        cd_respond1(g_cd.stat_reg, CD_INT_COMPLETE);
        break;
    case 0x1A: /* GetID */
        if (!cdrom_has_disc()) {
            cd_respond2(g_cd.stat_reg | CD_STAT_ID_ERROR, 0x80, CD_INT_ERROR);
        } else {
            const uint8_t id[8] = {g_cd.stat_reg, 0x00, 0x20, 0x00, 'S', 'C', 'E', 'A'};
            answer(CD_INT_COMPLETE, id, 8);
        }
        break;
    case 0x06:
    case 0x1B: /* ReadN, ReadS: only in images written by earlier versions */
        if (g_cd.reading && read_sector_at_with_raw(g_cd.read_min, g_cd.read_sec, g_cd.read_sect, 0)) {
            cd_advance_position();
            g_cd.s_ring_read = g_cd.s_ring_write;
            if ((g_cd.request_reg & 0x80) && cd_fifo_consumed()) cd_slot_transfer(g_cd.s_ring_read);
            cd_respond1(g_cd.stat_reg, CD_INT_DATA_READY);
            s_dataready_fires++;
        } else if (g_cd.reading) {
            cd_advance_position();
        }
        break;
    default: /* ReadTOC and anything else: the status */
        cd_respond1(g_cd.stat_reg, CD_INT_COMPLETE);
        break;
    }
    cd_bisect_line("DONE", command, 0, 0);
    fire_cdrom_irq();
}

/* ---- Commands ------------------------------------------------------------------------ */

static void error_reply(uint8_t stat_bits, int with_code, uint8_t code) {
    if (with_code) cd_respond2(g_cd.stat_reg | stat_bits, code, CD_INT_ERROR);
    else cd_respond1(g_cd.stat_reg | stat_bits, CD_INT_ERROR);
}

static void ack_status(void) { cd_respond1(g_cd.stat_reg, CD_INT_ACK); }

static void cmd_getstat(void) {
    g_cd.stat_reg |= cdrom_has_disc() ? CD_STAT_MOTOR : CD_STAT_SHELL_OPEN;
    ack_status();
    /* The guest sees the shell-open bit exactly once after a lid cycle. */
    if (!g_cd.s_lid.open && g_cd.s_lid.shell_open_latch) {
        g_cd.s_lid.shell_open_latch = 0;
        g_cd.stat_reg &= (uint8_t)~CD_STAT_SHELL_OPEN;
    }
}

static void cmd_setloc(void) {
    if (g_cd.param_count < 3) {
        ack_status();
        return;
    }
    uint8_t m = g_cd.param_fifo[0], s = g_cd.param_fifo[1], f = g_cd.param_fifo[2];
    if (!bcd_valid(m) || !bcd_valid(s) || !bcd_valid(f) || s > 0x59 || f > 0x74) {
        error_reply(CD_STAT_ERROR, 1, 0x10);
        return;
    }
    int32_t previous = g_cd.last_sector_lba >= 0 ? g_cd.last_sector_lba : g_cd.s_setloc_lba;
    g_cd.seek_min = (uint8_t)from_bcd(m);
    g_cd.seek_sec = (uint8_t)from_bcd(s);
    g_cd.seek_sect = (uint8_t)from_bcd(f);
    g_cd.s_setloc_lba = cd_msf_to_lba(g_cd.seek_min, g_cd.seek_sec, g_cd.seek_sect);
    g_cd.s_stream_generation++;
    g_cd.setloc_pending = 1;
    int64_t distance = (int64_t)g_cd.s_setloc_lba - previous;
    g_cd.setloc_seek_far = (distance > 16 || distance < -16) ? 1 : 0;
    cd_warm_route_match(g_cd.s_setloc_lba);
    ack_status();
}

static void start_cdda(int32_t track, int32_t lba) {
    cd_stop_reading();
    cdrom_audio_play(track, lba);
}

static void cmd_play(void) {
    if (!cdrom_has_disc()) {
        error_reply(CD_STAT_ERROR, 0, 0);
        return;
    }
    uint8_t t = g_cd.param_count > 0 ? g_cd.param_fifo[0] : 0;
    if (t != 0) {
        int32_t track = from_bcd(t);
        if (!bcd_valid(t) || track > iso_cdda_track_count(g_cd_image) || !iso_cdda_track_is_audio(g_cd_image, track)) {
            error_reply(CD_STAT_ERROR, 1, 0x10);
            return;
        }
        start_cdda(track, (int32_t)iso_cdda_track_start_lba(g_cd_image, track));
    } else {
        int32_t pos = g_cd.s_setloc_lba >= 0 ? g_cd.s_setloc_lba
                                             : cd_msf_to_lba(g_cd.seek_min, g_cd.seek_sec, g_cd.seek_sect);
        if (pos < 0) pos = 0;
        int32_t found = 0, count = iso_cdda_track_count(g_cd_image);
        for (int32_t n = 1; n <= count; ++n) {
            if ((int64_t)iso_cdda_track_pregap_lba(g_cd_image, n) <= pos) found = n;
        }
        if (found && iso_cdda_track_is_audio(g_cd_image, found)) start_cdda(found, pos);
        else cd_stop_reading();
    }
    g_cd.stat_reg = (uint8_t)((g_cd.stat_reg & 0x1D) | 0x82);
    ack_status();
}

static void cmd_read(uint8_t command) {
    if (!cdrom_has_disc()) {
        error_reply(CD_STAT_ERROR, 0, 0);
        return;
    }
    cd_start_read(command);
}

/* Pause's second response comes later the further out the head is; like
 * seeks and the motor, that travel completes sooner on a sped-up drive. A
 * drive that neither reads nor plays has no travel: its short delay stays. */
static int32_t pause_delay(void) {
    if (!g_cd.reading && !(g_cd.stat_reg & (CD_STAT_READING | CD_STAT_PLAYING))) return 5000;
    int64_t p = g_cd.reading ? cd_msf_to_lba(g_cd.read_min, g_cd.read_sec, g_cd.read_sect) : g_cd.last_sector_lba;
    if (p < 0) p = 0;
    int64_t d = p * 42596 / 4500 + 1124584;
    if (!(g_cd.mode_reg & CD_MODE_DOUBLE_SPEED)) d *= 2;
    return cd_scaled_action_delay(d > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)d);
}

static void cmd_getlocl(void) {
    if ((g_cd.stat_reg & CD_STAT_SEEKING) || g_cd.last_sector_header_stale || g_cda.cdda_playing ||
        g_cd.last_sector_have_raw == 0xFF) {
        error_reply(CD_STAT_ERROR, 1, 0x80);
        return;
    }
    int32_t a = g_cd.last_sector_lba >= 0 ? g_cd.last_sector_lba + 150 : cd_read_position();
    const uint8_t r[8] = {cd_bcd(a / 4500),
                          cd_bcd(a / 75 % 60),
                          cd_bcd(a % 75),
                          g_cd.last_sector_raw_mode ? g_cd.last_sector_raw_mode : 2,
                          g_cd.last_sector_xa_file,
                          g_cd.last_sector_xa_channel,
                          g_cd.last_sector_xa_submode,
                          g_cd.last_sector_xa_coding};
    answer(CD_INT_ACK, r, 8);
}

static void cmd_getlocp(void) {
    int32_t track = 1, relative, absolute;
    if (g_cda.cdda_playing) {
        track = g_cda.cdda_track;
        relative = g_cda.cdda_lba - (int32_t)iso_cdda_track_start_lba(g_cd_image, track);
        absolute = g_cda.cdda_lba + 150;
    } else {
        absolute = cd_read_position();
        relative = absolute - 150;
    }
    if (relative < 0) relative = 0;
    if (absolute < 0) absolute = 0;
    const uint8_t r[8] = {cd_bcd(track),         0x01,
                          cd_bcd(relative / 4500), cd_bcd(relative / 75 % 60), cd_bcd(relative % 75),
                          cd_bcd(absolute / 4500), cd_bcd(absolute / 75 % 60), cd_bcd(absolute % 75)};
    answer(CD_INT_ACK, r, 8);
}

static void cmd_gettd(void) {
    if (!cdrom_has_disc()) {
        error_reply(CD_STAT_ERROR, 1, 0x80);
        return;
    }
    uint8_t t = g_cd.param_count > 0 ? g_cd.param_fifo[0] : 0;
    uint32_t lba = (t == 0 || t == 0xAA) ? iso_cdda_sector_count(g_cd_image)
                                         : iso_cdda_track_start_lba(g_cd_image, from_bcd(t));
    uint32_t a = lba + 150;
    const uint8_t r[3] = {g_cd.stat_reg, cd_bcd((int32_t)(a / 4500)), cd_bcd((int32_t)(a / 75 % 60))};
    answer(CD_INT_ACK, r, 3);
}

static void cmd_seek(uint8_t command) {
    if (!cdrom_has_disc()) {
        error_reply(CD_STAT_ERROR | CD_STAT_SEEK_ERROR, 0, 0);
        return;
    }
    g_cd.s_stream_generation++;
    cd_stop_reading();
    cd_xa_reset();
    cd_stop_audio();
    g_cd.read_min = g_cd.seek_min;
    g_cd.read_sec = g_cd.seek_sec;
    g_cd.read_sect = g_cd.seek_sect;
    g_cd.stat_reg = (uint8_t)((g_cd.stat_reg & 0x7F) | CD_STAT_SEEKING);
    ack_status();
    schedule_second(command, cd_scaled_action_delay(g_cd.setloc_seek_far ? CD_SEEK_FAR : CD_SEEK_NEAR),
                    CD_PROBE_SEEK);
}

static void cmd_test(void) {
    uint8_t sub = g_cd.param_count > 0 ? g_cd.param_fifo[0] : 0xFF;
    if (g_cd.param_count > 0 && sub == 0x20) {
        static const uint8_t version[4] = {0x94, 0x09, 0x19, 0xC0};
        answer(CD_INT_ACK, version, 4);
    } else if (g_cd.param_count > 0 && sub == 0x05) {
        cd_respond2(0, 0, CD_INT_ACK);
    } else {
        ack_status();
    }
}

static void run_command(uint8_t command) {
    switch (command) {
    case 0x01: cmd_getstat(); break;
    case 0x02: cmd_setloc(); break;
    case 0x03: cmd_play(); break;
    case 0x06:
    case 0x1B: cmd_read(command); break;
    case 0x07:
        if (g_cd.stat_reg & CD_STAT_MOTOR) {
            error_reply(CD_STAT_ERROR, 1, 0x20);
        } else {
            ack_status();
            schedule_second(command, cd_scaled_action_delay(CD_MOTOR_DELAY), CD_PROBE_MOTOR);
        }
        break;
    case 0x08:
        cd_stop_reading();
        cd_stop_audio();
        cd_xa_reset();
        g_cd.stat_reg &= 0x1F;
        ack_status();
        schedule_second(command, cd_scaled_action_delay(CD_MOTOR_DELAY), CD_PROBE_STOP);
        break;
    case 0x09: {
        const int32_t delay = pause_delay();
        cd_stop_reading();
        cd_stop_audio();
        cd_xa_reset();
        g_cd.stat_reg &= 0x1F;
        ack_status();
        schedule_second(command, delay, CD_PROBE_PAUSE);
        break;
    }
    case 0x0A:
        cd_stop_reading();
        cd_stop_audio();
        cd_xa_reset();
        g_cd.stat_reg = cdrom_has_disc() ? CD_STAT_MOTOR : CD_STAT_SHELL_OPEN;
        ack_status();
        schedule_second(command, CD_INIT_DELAY, -1);
        break;
    case 0x0B:
        g_cd.cd_muted = 1;
        ack_status();
        break;
    case 0x0C:
        g_cd.cd_muted = 0;
        ack_status();
        break;
    case 0x0D:
        if (g_cd.param_count >= 2) {
            g_cd.filter_file = g_cd.param_fifo[0];
            g_cd.filter_channel = g_cd.param_fifo[1];
            cd_xa_forget();
        }
        ack_status();
        break;
    case 0x0E:
        if (g_cd.param_count >= 1) {
            g_cd.mode_reg = g_cd.param_fifo[0];
            if (!(g_cd.mode_reg & CD_MODE_XA)) cd_xa_reset();
        }
        ack_status();
        break;
    case 0x0F: {
        const uint8_t r[5] = {g_cd.stat_reg, g_cd.mode_reg, 0x00, g_cd.filter_file, g_cd.filter_channel};
        answer(CD_INT_ACK, r, 5);
        break;
    }
    case 0x10: cmd_getlocl(); break;
    case 0x11: cmd_getlocp(); break;
    case 0x13: {
        int32_t n = 1;
        if (cdrom_has_disc()) {
            n = iso_cdda_track_count(g_cd_image);
            if (n < 1) n = 1;
        }
        const uint8_t r[3] = {g_cd.stat_reg, 0x01, cd_bcd(n)};
        answer(CD_INT_ACK, r, 3);
        break;
    }
    case 0x14: cmd_gettd(); break;
    case 0x15:
    case 0x16: cmd_seek(command); break;
    case 0x19: cmd_test(); break;
    case 0x1A:
        ack_status();
        schedule_second(command, CD_GETID_DELAY, -1);
        break;
    case 0x1E:
        ack_status();
        schedule_second(command, CD_READTOC_DELAY, -1);
        break;
    default: error_reply(CD_STAT_ERROR, 0, 0); break;
    }
}

void exec_command(uint8_t command) {
    trace_cdrom('C', 0, command, 0);
    cd_event_aux(9, 17, command);
    if (g_cd.pending.active) {
        trace_cdrom('X', 0, g_cd.pending.cmd, 0);
        g_cd.pending.active = 0;
        g_cd.pending.phase = 0;
        g_cd.pending.due = 0;
    }
    uint8_t params[CD_FIFO_BYTES];
    int32_t count = g_cd.param_count < 0 ? 0 : g_cd.param_count > CD_FIFO_BYTES ? CD_FIFO_BYTES : g_cd.param_count;
    memcpy(params, g_cd.param_fifo, sizeof params);
    cd_response_clear();
    run_command(command);
    g_cd.param_count = 0;
    fire_cdrom_irq();
    cd_history_command('C', command, params, count);
    cd_bisect_line("ISSUE", command, params, count);
}

/* ---- Register access ------------------------------------------------------------------- */

static int data_fifo_unread(void) { return g_cd.s_data_fifo.size > 0 && g_cd.s_data_fifo.pos < g_cd.s_data_fifo.size; }

static void note_starved_read(void) {
    if ((g_cd.request_reg & 0x80) && cd_fifo_consumed() && g_cd.s_ring_read != g_cd.s_ring_write) s_ring_starved++;
}

/* The flag register shows an interrupt once the controller has delivered
 * it, when it reaches the interrupt controller as well: code that polls the
 * flag sees it no sooner than code that waits for the line. */
static uint8_t flag_shown(void) {
    if (g_cd.cdrom_irq_present_due != 0 && cd_now() < g_cd.cdrom_irq_present_due) return 0;
    return g_cd.irq_flag;
}

uint8_t cdrom_read(uint32_t port) {
    psx_devices_note_change();
    uint8_t v = 0;
    switch (port & 3u) {
    case 0:
        note_starved_read();
        v = (uint8_t)(g_cd.index_reg & 3u);
        if (g_cd.param_count <= 0) v |= 0x08;
        if (g_cd.param_count < CD_FIFO_BYTES) v |= 0x10;
        if (g_cd.response_read < g_cd.response_count) v |= 0x20;
        if ((g_cd.request_reg & 0x80) && data_fifo_unread()) v |= 0x40;
        if (g_cd.queued_cmd.queued) v |= 0x80;
        break;
    case 1:
        if (g_cd.response_read >= 0 && g_cd.response_read < g_cd.response_count &&
            g_cd.response_read < CD_FIFO_BYTES) {
            v = g_cd.response_fifo[g_cd.response_read++];
        }
        break;
    case 2:
        note_starved_read();
        if ((g_cd.request_reg & 0x80) && data_fifo_unread()) v = g_cd.s_data_fifo.data[g_cd.s_data_fifo.pos++];
        break;
    default:
        v = (g_cd.index_reg & 1u) ? (uint8_t)(flag_shown() | 0xE0) : g_cd.irq_enable;
        break;
    }
    trace_cdrom('R', port, v, 1);
    return v;
}

static void queue_command(uint8_t command) {
    g_cd.queued_cmd.cmd = command;
    int32_t count = g_cd.param_count < 0 ? 0 : g_cd.param_count > CD_FIFO_BYTES ? CD_FIFO_BYTES : g_cd.param_count;
    memcpy(g_cd.queued_cmd.params, g_cd.param_fifo, sizeof g_cd.queued_cmd.params);
    g_cd.queued_cmd.param_count = count;
    g_cd.queued_cmd.queued = 1;
    g_cd.param_count = 0;
    trace_cdrom('Q', 0, command, 0);
    cd_history_command('Q', command, g_cd.queued_cmd.params, count);
    cd_bisect_line("QUEUE", command, g_cd.queued_cmd.params, count);
}

static void write_request(uint8_t value) {
    g_cd.request_reg = value;
    if (value & 0x80) {
        if (cd_fifo_consumed()) {
            const CdromSlot* slot = &g_cd.s_sector_ring[g_cd.s_ring_read & 7];
            if (slot->size > 0) {
                g_cd.s_data_fifo.pos = 0;
                memcpy(g_cd.s_data_fifo.data, slot->data, sizeof g_cd.s_data_fifo.data);
                g_cd.s_data_fifo.size = slot->size;
                g_cd.s_sector_ring[g_cd.s_ring_read & 7].consumed = slot->size;
            }
        }
    } else {
        g_cd.s_data_fifo.size = g_cd.s_data_fifo.pos = 0;
    }
}

static void acknowledge(uint8_t value) {
    uint8_t before = g_cd.irq_flag;
    g_cd.irq_flag = (uint8_t)(g_cd.irq_flag & ~(value & 0x1Fu));
    if (before && !g_cd.irq_flag) {
        g_cd.cdrom_intc_request_latched = 0;
        if (g_cd.s_lid_irq_pending) cd_deliver_lid_irq();
    }
    if (value & 0x40) g_cd.param_count = 0;
    if (g_cd.pending_dataready && g_cd.pending_present_due == 0) g_cd.pending_present_due = cd_now() + CD_HELD_IRQ_DELAY;
    if (g_cd.pending.active && cd_now() >= g_cd.pending.due && !g_cd.irq_flag) process_pending();
    if (before && g_cd.queued_cmd.queued && !g_cd.irq_flag) g_cd.queued_release_due = cd_now() + CD_IRQ_PRESENT_DELAY;
}

void cd_host_enter(void) {
    if (!psx_in_device_service) psx_devices_mmio_sync();
}

void cd_reschedule(void) {
    psx_devices_note_change();
    if (!psx_in_device_service) psx_devices_recompute_deadline();
}

static void register_write(uint32_t port, uint8_t v);

/* The bus brought the devices up to now before the access. */
void cdrom_write(uint32_t port, uint32_t value) {
    psx_devices_note_change();
    register_write(port, (uint8_t)value);
    cd_reschedule();
}

static void register_write(uint32_t port, uint8_t v) {
    trace_cdrom('W', port, v, 1);
    uint8_t index = g_cd.index_reg & 3u;
    switch (port & 3u) {
    case 0: g_cd.index_reg = v & 3u; break;
    case 1:
        if (index == 0) {
            if (g_cd.irq_flag == 0) exec_command(v);
            else queue_command(v);
        } else if (index == 3) {
            g_cd.cd_pending_vol[3] = v;
        }
        break;
    case 2:
        if (index == 0) {
            if (g_cd.param_count < 0) g_cd.param_count = 0;
            if (g_cd.param_count < CD_FIFO_BYTES) g_cd.param_fifo[g_cd.param_count++] = v;
        } else if (index == 1) {
            g_cd.irq_enable = v & 0x1Fu;
        } else if (index == 2) {
            g_cd.cd_pending_vol[0] = v;
        } else {
            g_cd.cd_pending_vol[2] = v;
        }
        break;
    default:
        if (index == 0) write_request(v);
        else if (index == 1) acknowledge(v);
        else if (index == 2) g_cd.cd_pending_vol[1] = v;
        else if (v & 0x20) memcpy(g_cd.cd_decode_vol, g_cd.cd_pending_vol, 4);
        break;
    }
}

/* ---- The audio streams' view of the drive --------------------------------------------- */

static uint8_t port_mode(void) { return g_cd.mode_reg; }
static int port_muted(void) { return g_cd.cd_muted; }
static void port_filter(uint8_t* file, uint8_t* channel) {
    *file = g_cd.filter_file;
    *channel = g_cd.filter_channel;
}
static void port_volumes(uint8_t out[4]) { memcpy(out, g_cd.cd_decode_vol, 4); }
static int port_irq_pending(void) { return g_cd.irq_flag != 0; }
static uint8_t port_status(void) { return g_cd.stat_reg; }
static void port_set_status(uint8_t status) { g_cd.stat_reg = status; }
static void port_answer(int irq, const uint8_t* bytes, int count) {
    answer((uint8_t)irq, bytes, count);
    fire_cdrom_irq();
}
static void* port_image(void) { return g_cd_image; }
static void port_trace(int kind, uint32_t arg, uint32_t value, uint32_t detail) {
    static const uint8_t k_kinds[5] = {0, 'A', 'a', 'X', 'd'};
    trace_cdrom(kind >= 1 && kind <= 4 ? k_kinds[kind] : '?', arg, value, (uint8_t)detail);
}

void cd_audio_port_install(void) {
    static const CdromAudioDrivePort port = {port_mode,        port_muted,  port_filter, port_volumes,
                                             port_irq_pending, port_status, port_set_status, port_answer,
                                             port_image,       port_trace};
    cdrom_audio_set_drive_port(&port);
}

/* ---- Reset ---------------------------------------------------------------------------------- */

static void controller_reset(void) {
    uint8_t pending_vol[4], decode_vol[4];
    memcpy(pending_vol, g_cd.cd_pending_vol, 4);
    memcpy(decode_vol, g_cd.cd_decode_vol, 4);
    if (g_cd.reading) cd_stream_ended();
    memset(&g_cd, 0, sizeof g_cd);
    memcpy(g_cd.cd_pending_vol, pending_vol, 4);
    memcpy(g_cd.cd_decode_vol, decode_vol, 4);
    g_disc_speed_divisor = 1;
    g_cd.irq_enable = 0x1F;
    g_cd.last_sector_lba = -1;
    g_cd.last_sector_have_raw = 0xFF;
    g_cd.s_setloc_lba = -1;
    g_cd.s_stream_generation = 1;
    g_cd.masked_traced_generation = -1;
    cd_lid_reset();
    cdrom_audio_reset();
    spu_cd_audio_reset();
    cd_audio_port_install();
    cd_warm_reset();
    cd_diag_reset_rings();
}

void cdrom_init(const char* path) {
    psx_devices_note_change();
    controller_reset();
    if (path) {
        iso_close(g_cd_image);
        g_cd_image = iso_open(path);
        cd_note_init_mount(g_cd_image ? path : 0);
    }
    g_cd.stat_reg = g_cd_image ? CD_STAT_MOTOR : CD_STAT_SHELL_OPEN;
    trace_cdrom('N', 0, cdrom_has_disc() ? 1u : 0u, 0);
}

static const uint8_t k_unity_volume[4] = {0x80, 0x00, 0x00, 0x80};

void cdrom_reset_all(void) {
    iso_close(g_cd_image);
    g_cd_image = 0;
    cd_roster_reset();
    cd_note_init_mount(0);
    memcpy(g_cd.cd_pending_vol, k_unity_volume, 4);
    memcpy(g_cd.cd_decode_vol, k_unity_volume, 4);
    g_game_divisor = 1;
    g_instant_max_per_frame = 32;
    cdrom_set_host_hooks(0);
    cd_diag_reset_all();
    cdrom_init(0);
}
