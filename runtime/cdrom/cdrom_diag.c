/* The drive's records of itself (cdrom_diag.h), the opt-in logs (netplay CD
 * bisect, DMA word trace, post-load probe) and the host services it reaches
 * through installed hooks. Records are written in place into preallocated
 * rings; formatting happens only in the JSON writers and the opt-in logs. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "psx_irq.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/core/ring_clear.h"
#include "runtime/core/switches.h"
#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/disc_image.h"
#include "runtime/gpu/gpu_ports.h"
#include "runtime/interrupts/vblank_events.h"

uint32_t g_cd_overwrite_count;
uint8_t g_cd_overwrite_first_prev, g_cd_overwrite_first_new;
uint32_t g_cd_overwrite_first_frame;
uint8_t g_cd_overwrite_last_prev, g_cd_overwrite_last_new;
uint32_t g_cd_overwrite_last_frame;

/* ---- Host services ------------------------------------------------------------------- */

static CdromHostHooks s_hooks;

void cdrom_set_host_hooks(const CdromHostHooks* hooks) {
    if (hooks) s_hooks = *hooks;
    else memset(&s_hooks, 0, sizeof s_hooks);
}

void cd_event(int kind, uint32_t value) {
    if (s_hooks.event) s_hooks.event(kind, value);
}

void cd_event_aux(int kind, uint32_t detail, uint32_t value) {
    if (s_hooks.event_aux) s_hooks.event_aux(kind, detail, value);
}

void cd_set_disc_scope(int disc) {
    if (s_hooks.set_disc_scope) s_hooks.set_disc_scope(disc < 0 ? 0 : disc);
}

static uint32_t current_function(void) { return s_hooks.current_function ? s_hooks.current_function() : 0; }
static uint32_t last_store_pc(void) { return s_hooks.last_store_pc ? s_hooks.last_store_pc() : 0; }
static int bisect_active(void) { return s_hooks.netplay_cd_bisect_active && s_hooks.netplay_cd_bisect_active(); }

uint32_t cd_frame(void) { return (uint32_t)s_frame_count; }

/* Host milliseconds of the monotonic clock, which the wall clock's changes
 * never move (the host's counterpart of the system tick count). */
static uint64_t host_ms(void) {
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

/* ---- Switches (read once) ------------------------------------------------------------- */

static int s_switches_read;
static int s_dma_trace, s_post_load_probe, s_rb_bisect;

static int switch_on(PsxSwitchId id) {
    const char* v = psx_switch(id);
    return v && v[0] && v[0] != '0';
}

/* Read at the first use after a reset (tests change the record between). */
static void read_switches(void) {
    if (s_switches_read) return;
    s_switches_read = 1;
    s_dma_trace = switch_on(PSX_SW_CD_DMA_TRACE);
    const char* probe = psx_switch(PSX_SW_POST_LOAD_PROBE);
    s_post_load_probe = probe && probe[0] == '1';
    s_rb_bisect = switch_on(PSX_SW_RB_CD_BISECT);
}

int cd_dma_trace_on(void) {
    read_switches();
    return s_dma_trace;
}

int cd_post_load_probe_on(void) {
    read_switches();
    return s_post_load_probe;
}

/* ---- Rings ----------------------------------------------------------------------------------- */

static CdromTraceEntry cdrom_trace[CDROM_TRACE_SIZE];
static uint64_t cdrom_trace_seq;
static CdromCommandEntry command_history[CDROM_COMMAND_HISTORY_SIZE];
static uint64_t command_history_seq;
static CdromSectorEntry sector_history[CDROM_SECTOR_HISTORY_SIZE];
static uint64_t sector_history_seq;

static uint32_t pending_cycles(void) { return g_cd.pending.active ? cd_until(g_cd.pending.due) : 0; }
static int fifo_unread(void) { return g_cd.s_data_fifo.size > 0 && g_cd.s_data_fifo.pos < g_cd.s_data_fifo.size; }

static uint8_t clamp_u8(int32_t v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); }

void trace_cdrom(uint8_t kind, uint32_t argument, uint32_t value, uint8_t detail) {
    CdromTraceEntry* e = &cdrom_trace[cdrom_trace_seq % CDROM_TRACE_SIZE];
    e->seq = cdrom_trace_seq++;
    e->argument = argument;
    e->value = value;
    e->func_addr = current_function();
    e->last_store_pc = last_store_pc();
    e->frame = cd_frame();
    e->i_stat = i_stat;
    e->kind = kind;
    e->detail = detail;
    e->index_reg = g_cd.index_reg;
    e->stat_reg = g_cd.stat_reg;
    e->irq_enable = g_cd.irq_enable;
    e->irq_flag = g_cd.irq_flag;
    e->param_count = clamp_u8(g_cd.param_count);
    e->response_read = clamp_u8(g_cd.response_read);
    e->response_count = clamp_u8(g_cd.response_count);
    e->fifo_unread = (uint8_t)fifo_unread();
    e->request_reg = g_cd.request_reg;
    e->mode_reg = g_cd.mode_reg;
    e->pending_cmd = g_cd.pending.cmd;
    e->pending_active = (uint8_t)(g_cd.pending.active != 0);
    e->reading = (uint8_t)(g_cd.reading != 0);
    e->read_cmd = g_cd.read_cmd;
    e->fifo_pos = (uint32_t)g_cd.s_data_fifo.pos;
    e->fifo_size = (uint32_t)g_cd.s_data_fifo.size;
    e->pending_cycles = pending_cycles();
    e->read_delay = g_cd.read_delay;
}

void cd_history_command(uint8_t kind, uint8_t command, const uint8_t* params, int32_t count) {
    CdromCommandEntry* e = &command_history[command_history_seq % CDROM_COMMAND_HISTORY_SIZE];
    memset(e, 0, sizeof *e);
    e->seq = command_history_seq++;
    e->cycle = cd_now();
    e->frame = cd_frame();
    e->func_addr = current_function();
    e->last_store_pc = last_store_pc();
    e->i_stat = i_stat;
    e->kind = kind;
    e->command = command;
    e->param_count = clamp_u8(count > 16 ? 16 : count);
    if (params) memcpy(e->params, params, e->param_count);
    e->stat = g_cd.stat_reg;
    e->request = g_cd.request_reg;
    e->irq_enable = g_cd.irq_enable;
    e->irq_flag = g_cd.irq_flag;
    e->mode = g_cd.mode_reg;
    e->setloc_min = g_cd.seek_min;
    e->setloc_sec = g_cd.seek_sec;
    e->setloc_sect = g_cd.seek_sect;
    e->read_min = clamp_u8(g_cd.read_min);
    e->read_sec = clamp_u8(g_cd.read_sec);
    e->read_sect = clamp_u8(g_cd.read_sect);
    e->read_cmd = g_cd.read_cmd;
    e->reading = (uint8_t)(g_cd.reading != 0);
    e->pending_cmd = g_cd.pending.cmd;
    e->pending_active = (uint8_t)(g_cd.pending.active != 0);
    e->queued_cmd = g_cd.queued_cmd.cmd;
    e->queued = (uint8_t)(g_cd.queued_cmd.queued != 0);
    e->response_count = clamp_u8(g_cd.response_count > 16 ? 16 : g_cd.response_count);
    memcpy(e->response, g_cd.response_fifo, e->response_count);
}

void cd_history_sector(int32_t lba, int32_t length, int stored, int played, const uint8_t* bytes) {
    CdromSectorEntry* e = &sector_history[sector_history_seq % CDROM_SECTOR_HISTORY_SIZE];
    memset(e, 0, sizeof *e);
    e->seq = sector_history_seq++;
    e->lba = lba;
    e->length = length;
    e->frame = cd_frame();
    e->mode_reg = g_cd.mode_reg;
    e->have_raw = g_cd.last_sector_have_raw;
    e->raw_mode = g_cd.last_sector_raw_mode;
    e->file = g_cd.last_sector_xa_file;
    e->channel = g_cd.last_sector_xa_channel;
    e->submode = g_cd.last_sector_xa_submode;
    e->coding = g_cd.last_sector_xa_coding;
    e->stored = (uint8_t)(stored != 0);
    e->played = (uint8_t)(played != 0);
    e->not_stored = (uint8_t)!stored;
    int32_t n = length < 0 ? 0 : length > 128 ? 128 : length;
    e->bytes_copied = (uint16_t)n;
    if (bytes) memcpy(e->bytes, bytes, (size_t)n);
}

uint64_t cdrom_debug_get_trace(const CdromTraceEntry** out) {
    if (out) *out = cdrom_trace;
    return cdrom_trace_seq;
}

void cdrom_debug_clear_trace(void) {
    PSX_RING_CLEAR_WRITTEN(cdrom_trace, cdrom_trace_seq);
    cdrom_trace_seq = 0;
}

uint64_t cdrom_debug_get_command_history(const CdromCommandEntry** out) {
    if (out) *out = command_history;
    return command_history_seq;
}

void cdrom_debug_clear_command_history(void) {
    PSX_RING_CLEAR_WRITTEN(command_history, command_history_seq);
    command_history_seq = 0;
}

uint64_t cdrom_debug_get_sector_history(const CdromSectorEntry** out) {
    if (out) *out = sector_history;
    return sector_history_seq;
}

void cdrom_debug_clear_sector_history(void) {
    PSX_RING_CLEAR_WRITTEN(sector_history, sector_history_seq);
    sector_history_seq = 0;
}

void cd_diag_reset_rings(void) {
    cdrom_debug_clear_trace();
    cdrom_debug_clear_command_history();
    cdrom_debug_clear_sector_history();
}

/* ---- Counters, timing records, bursts ---------------------------------------------------- */

uint64_t s_dataready_fires, s_int1_pended, s_int1_lost, s_ring_starved, s_ring_dropped;
uint64_t s_accel_consumer_waits, s_accel_consumer_wait_cycles;
static uint64_t s_cd_stream_starts, s_cd_timing_stream_starts;
static uint32_t s_cd_silent_reads, s_cd_silent_run, s_cd_silent_run_max;
static uint64_t s_cd_stream_open_seq;
static int s_cd_stream_open;
static uint64_t s_probe_count[5], s_probe_cycles[5];
static uint64_t s_cd_timing_reset_seq, s_cd_timing_reset_cycle;

static CdromTimingRecord s_cd_timing[CDROM_TIMING_SIZE];
static uint64_t s_cd_timing_total;
static const uint64_t NO_RECORD = UINT64_MAX;
static uint64_t s_cd_timing_pending_seq = UINT64_MAX; /* INT1 held */
static uint64_t s_cd_timing_arm_seq = UINT64_MAX;     /* the next INT1 set */
static uint64_t s_cd_timing_irq_seq = UINT64_MAX;     /* armed, not raised yet */

static CdromBurst s_bursts[CDROM_BURSTS];
static uint64_t s_burst_count;

static CdromTimingRecord* record_of(uint64_t seq) {
    if (seq == NO_RECORD || seq >= s_cd_timing_total || s_cd_timing_total - seq > CDROM_TIMING_SIZE) return 0;
    CdromTimingRecord* r = &s_cd_timing[seq % CDROM_TIMING_SIZE];
    return r->seq == seq ? r : 0;
}

uint64_t cd_timing_open(uint64_t scheduled) {
    CdromTimingRecord* r = &s_cd_timing[s_cd_timing_total % CDROM_TIMING_SIZE];
    memset(r, 0, sizeof *r);
    r->seq = s_cd_timing_total++;
    r->scheduled = scheduled;
    r->actual = cd_now();
    r->frame = cd_frame();
    r->lba = cd_msf_to_lba(g_cd.read_min, g_cd.read_sec, g_cd.read_sect);
    return r->seq;
}

void cd_timing_flag(uint64_t seq, uint8_t bits) {
    CdromTimingRecord* r = record_of(seq);
    if (r) r->flags |= bits;
}

uint64_t cd_timing_current(void) { return s_cd_timing_total ? s_cd_timing_total - 1 : NO_RECORD; }
void cd_timing_note_held(uint64_t seq) { s_cd_timing_pending_seq = seq; }
uint64_t cd_timing_held(void) { return s_cd_timing_pending_seq; }
void cd_timing_arm_target(uint64_t seq) { s_cd_timing_arm_seq = seq; }

void cd_timing_note_armed(void) {
    CdromTimingRecord* r = record_of(s_cd_timing_arm_seq);
    if (r) {
        r->flags |= CDROM_TIMING_ARMED;
        r->armed = cd_now();
    }
    s_cd_timing_irq_seq = s_cd_timing_arm_seq;
    s_cd_timing_arm_seq = NO_RECORD;
}

void cd_timing_note_raised(void) {
    CdromTimingRecord* r = record_of(s_cd_timing_irq_seq);
    if (r && !(r->flags & CDROM_TIMING_RAISED)) {
        r->flags |= CDROM_TIMING_RAISED;
        r->raised = cd_now();
    }
    s_cd_timing_irq_seq = NO_RECORD;
}

uint64_t cdrom_timing_total(void) { return s_cd_timing_total; }

int cdrom_timing_record(uint64_t n, CdromTimingRecord* out) {
    const CdromTimingRecord* r = record_of(n);
    if (!r) return 0;
    if (out) *out = *r;
    return 1;
}

void cdrom_timing_reset(void) {
    s_cd_timing_reset_seq = s_cd_timing_total;
    s_cd_timing_reset_cycle = cd_now();
    s_cd_timing_stream_starts = 0;
    memset(s_probe_count, 0, sizeof s_probe_count);
    memset(s_probe_cycles, 0, sizeof s_probe_cycles);
}

void cd_probe_delay(int kind, int32_t cycles) {
    if (kind < 0 || kind >= 5) return;
    s_probe_count[kind]++;
    s_probe_cycles[kind] += (uint64_t)(cycles < 0 ? 0 : cycles);
}

void cd_stream_started(void) {
    s_cd_stream_starts++;
    s_cd_timing_stream_starts++;
    s_cd_stream_open_seq = s_cd_timing_total;
    s_cd_stream_open = 1;
}

/* A read that delivered its sectors without a timing record (completed
 * host-side) ends as no silent one: the run of silent reads stops there. */
void cd_stream_delivered(void) {
    if (!s_cd_stream_open) return;
    s_cd_stream_open = 0;
    s_cd_silent_run = 0;
}

void cd_stream_ended(void) {
    if (!s_cd_stream_open) return;
    s_cd_stream_open = 0;
    if (s_cd_timing_total == s_cd_stream_open_seq) {
        s_cd_silent_reads++;
        if (++s_cd_silent_run > s_cd_silent_run_max) s_cd_silent_run_max = s_cd_silent_run;
    } else {
        s_cd_silent_run = 0;
    }
}

void cdrom_silent_read_stats(uint64_t* starts, uint32_t* silent, uint32_t* longest) {
    if (starts) *starts = s_cd_stream_starts;
    if (silent) *silent = s_cd_silent_reads;
    if (longest) *longest = s_cd_silent_run_max;
}

uint64_t cdrom_get_dataready_fires(void) { return s_dataready_fires; }

void cd_burst_note_sector(void) {
    uint32_t frame = cd_frame();
    uint64_t tick = host_ms();
    CdromBurst* b = s_burst_count ? &s_bursts[(s_burst_count - 1) % CDROM_BURSTS] : 0;
    if (!b || (uint64_t)b->last_frame + 30 < frame) {
        b = &s_bursts[s_burst_count++ % CDROM_BURSTS];
        memset(b, 0, sizeof *b);
        b->first_frame = frame;
        b->start_tick = tick;
    }
    b->last_frame = frame;
    b->last_tick = tick;
    b->sectors++;
    int32_t route = g_cd_warm.s_warm_route_active ? cd_warm_route_rate() : 0;
    b->rate = (uint32_t)(g_cd_warm.s_warm_route_active ? route : g_instant_max_per_frame);
    b->divisor = (uint32_t)(g_cd_warm.s_warm_route_active ? 0 : g_disc_speed_divisor);
}

int cd_burst_within(uint32_t frames) {
    if (!s_burst_count) return 0;
    const CdromBurst* b = &s_bursts[(s_burst_count - 1) % CDROM_BURSTS];
    return (uint64_t)b->last_frame + frames >= cd_frame();
}

int cdrom_get_bursts(CdromBurst* out, int n) {
    if (!out || n <= 0) return 0;
    uint64_t have = s_burst_count < CDROM_BURSTS ? s_burst_count : CDROM_BURSTS;
    int count = (uint64_t)n < have ? n : (int)have;
    for (int i = 0; i < count; ++i) out[i] = s_bursts[(s_burst_count - 1 - (uint64_t)i) % CDROM_BURSTS];
    return count;
}

uint64_t cdrom_get_burst_total(void) { return s_burst_count; }

void cd_diag_reset_all(void) {
    s_dataready_fires = s_int1_pended = s_int1_lost = s_ring_starved = s_ring_dropped = 0;
    s_accel_consumer_waits = s_accel_consumer_wait_cycles = 0;
    s_cd_stream_starts = s_cd_timing_stream_starts = 0;
    s_cd_silent_reads = s_cd_silent_run = s_cd_silent_run_max = 0;
    s_cd_stream_open_seq = 0;
    s_cd_stream_open = 0;
    memset(s_probe_count, 0, sizeof s_probe_count);
    memset(s_probe_cycles, 0, sizeof s_probe_cycles);
    s_cd_timing_reset_seq = s_cd_timing_reset_cycle = 0;
    PSX_RING_CLEAR_WRITTEN(s_cd_timing, s_cd_timing_total);
    s_cd_timing_total = 0;
    s_cd_timing_pending_seq = s_cd_timing_arm_seq = s_cd_timing_irq_seq = NO_RECORD;
    PSX_RING_CLEAR_WRITTEN(s_bursts, s_burst_count);
    s_burst_count = 0;
    s_switches_read = 0;
    cd_diag_reset_rings();
}

/* ---- Snapshots for the debug server --------------------------------------------------------- */

void cdrom_debug_snapshot(CdromDebugSnapshot* out) {
    if (!out) return;
    memset(out, 0, sizeof *out);
    out->trace_seq = cdrom_trace_seq;
    out->index_reg = g_cd.index_reg;
    out->stat_reg = g_cd.stat_reg;
    out->request_reg = g_cd.request_reg;
    out->irq_enable = g_cd.irq_enable;
    out->irq_flag = g_cd.irq_flag;
    out->mode_reg = g_cd.mode_reg;
    out->setloc_min = g_cd.seek_min;
    out->setloc_sec = g_cd.seek_sec;
    out->setloc_sect = g_cd.seek_sect;
    out->pending_cmd = g_cd.pending.cmd;
    out->queued_cmd = g_cd.queued_cmd.cmd;
    out->queued = (uint8_t)(g_cd.queued_cmd.queued != 0);
    out->queued_param_count = g_cd.queued_cmd.param_count;
    out->has_disc = cdrom_has_disc();
    out->param_count = g_cd.param_count;
    out->response_read = g_cd.response_read;
    out->response_count = g_cd.response_count;
    out->fifo_pos = g_cd.s_data_fifo.pos;
    out->fifo_unread = g_cd.s_data_fifo.pos >= 0 && g_cd.s_data_fifo.pos < g_cd.s_data_fifo.size;
    out->fifo_size = g_cd.s_data_fifo.size;
    out->reading = g_cd.reading;
    out->read_min = g_cd.read_min;
    out->read_sec = g_cd.read_sec;
    out->read_sect = g_cd.read_sect;
    out->read_cmd = g_cd.read_cmd;
    out->filter_file = g_cd.filter_file;
    out->filter_channel = g_cd.filter_channel;
    out->muted = g_cd.cd_muted;
    out->read_delay = g_cd.read_delay;
    out->present_cycles = (int32_t)(g_cd.cdrom_irq_present_due ? cd_until(g_cd.cdrom_irq_present_due) : 0);
    out->pending_active = g_cd.pending.active;
    out->pending_cycles = (int32_t)pending_cycles();
    out->pending_phase = g_cd.pending.phase;
    out->speed_divisor = g_disc_speed_divisor;
    out->i_stat = i_stat;
    out->last_lba = g_cd.last_sector_lba;
    out->last_size = g_cd.last_sector_size;
    out->last_frame = g_cd.last_sector_frame;
    out->last_mode = g_cd.last_sector_mode;
    out->last_have_raw = g_cd.last_sector_have_raw;
    out->int1_pended = s_int1_pended;
    out->int1_lost = s_int1_lost;
    out->ring_starved = s_ring_starved;
    out->ring_dropped = s_ring_dropped;
    out->accel_waits = s_accel_consumer_waits;
    out->accel_wait_cycles = s_accel_consumer_wait_cycles;
    out->dataready_held = g_cd.pending_dataready;
}

int cdrom_debug_copy_last_sector(int32_t offset, int32_t length, uint8_t* dst, CdromLastSectorSummary* summary) {
    if (summary) {
        memset(summary, 0, sizeof *summary);
        summary->fifo_unread = fifo_unread();
        summary->fifo_pos = g_cd.s_data_fifo.pos;
        summary->fifo_size = g_cd.s_data_fifo.size;
        summary->last_lba = g_cd.last_sector_lba;
        summary->last_size = g_cd.last_sector_size;
        summary->last_frame = g_cd.last_sector_frame;
        summary->last_mode = g_cd.last_sector_mode;
        summary->have_raw = g_cd.last_sector_have_raw;
    }
    int32_t size = g_cd.last_sector_size > CD_SECTOR_WHOLE ? CD_SECTOR_WHOLE : g_cd.last_sector_size;
    if (!dst || size <= 0 || offset < 0 || offset >= size || length <= 0) return 0;
    int32_t n = length < size - offset ? length : size - offset;
    memcpy(dst, g_cd.last_sector_buffer + offset, (size_t)n);
    return n;
}

/* ---- JSON ---------------------------------------------------------------------------------------- */

typedef struct TimingStats {
    uint64_t records, dropped, data, exact, early, late, late_sum, late_max, bins[5];
    uint64_t armed, arm_sum, arm_max, raised, raise_sum, raise_max, raise_over, held, lost, refills;
    uint64_t first_scheduled, last_actual;
} TimingStats;

static void add_record(TimingStats* t, const CdromTimingRecord* r) {
    if (!(r->flags & CDROM_TIMING_DATA)) return;
    if (t->data == 0 || r->scheduled < t->first_scheduled) t->first_scheduled = r->scheduled;
    if (t->data == 0 || r->actual > t->last_actual) t->last_actual = r->actual;
    t->data++;
    if (r->actual < r->scheduled) {
        t->early++;
    } else {
        uint64_t d = r->actual - r->scheduled;
        if (d == 0) t->exact++;
        else t->late++;
        t->late_sum += d;
        if (d > t->late_max) t->late_max = d;
        t->bins[d == 0 ? 0 : d <= 64 ? 1 : d <= 1024 ? 2 : d <= 5000 ? 3 : 4]++;
    }
    if ((r->flags & CDROM_TIMING_ARMED) && r->armed >= r->actual) {
        uint64_t d = r->armed - r->actual;
        t->armed++;
        t->arm_sum += d;
        if (d > t->arm_max) t->arm_max = d;
    }
    if ((r->flags & CDROM_TIMING_RAISED) && r->raised >= r->actual) {
        uint64_t d = r->raised - r->actual;
        t->raised++;
        t->raise_sum += d;
        if (d > t->raise_max) t->raise_max = d;
        if (d > CD_SECTOR_SINGLE) t->raise_over++;
    }
    if (r->flags & CDROM_TIMING_HELD) t->held++;
    if (r->flags & CDROM_TIMING_LOST) t->lost++;
    if (r->flags & CDROM_TIMING_DMA_REFILL) t->refills++;
}

static uint64_t avg(uint64_t sum, uint64_t n) { return n ? sum / n : 0; }

void cdrom_timing_stats_json(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    TimingStats t;
    memset(&t, 0, sizeof t);
    t.records = s_cd_timing_total - s_cd_timing_reset_seq;
    t.dropped = t.records > CDROM_TIMING_SIZE ? t.records - CDROM_TIMING_SIZE : 0;
    for (uint64_t seq = s_cd_timing_reset_seq + t.dropped; seq < s_cd_timing_total; ++seq) {
        const CdromTimingRecord* r = record_of(seq);
        if (r) add_record(&t, r);
    }
    uint64_t latency = 0;
    for (int i = 0; i < 5; ++i) latency += s_probe_cycles[i];
    /* A state load can put the counter back behind the window's start. */
    const uint64_t now = cd_now(), window = now > s_cd_timing_reset_cycle ? now - s_cd_timing_reset_cycle : 0;
    snprintf(buffer, (size_t)size,
             "\"stream_starts\":%" PRIu64 ",\"records\":%" PRIu64 ",\"dropped\":%" PRIu64 ",\"data_sectors\":%" PRIu64
             ",\"schedule_exact\":%" PRIu64 ",\"schedule_early\":%" PRIu64 ",\"schedule_late\":%" PRIu64
             ",\"late_cycles_avg\":%" PRIu64 ",\"late_cycles_max\":%" PRIu64 ",\"late_bins\":[%" PRIu64 ",%" PRIu64
             ",%" PRIu64 ",%" PRIu64 ",%" PRIu64 "],\"irq_armed\":%" PRIu64 ",\"arm_delay_avg\":%" PRIu64
             ",\"arm_delay_max\":%" PRIu64 ",\"intc_exposed\":%" PRIu64 ",\"exposure_delay_avg\":%" PRIu64
             ",\"exposure_delay_max\":%" PRIu64 ",\"exposure_over_1x_sector\":%" PRIu64 ",\"pended\":%" PRIu64
             ",\"lost\":%" PRIu64 ",\"dma_refills\":%" PRIu64 ",\"data_span_cycles\":%" PRIu64
             ",\"window_cycles\":%" PRIu64 ",\"read_start_count\":%" PRIu64 ",\"read_start_cycles\":%" PRIu64
             ",\"pause_count\":%" PRIu64 ",\"pause_cycles\":%" PRIu64 ",\"seek_count\":%" PRIu64
             ",\"seek_cycles\":%" PRIu64 ",\"motor_count\":%" PRIu64 ",\"motor_cycles\":%" PRIu64
             ",\"stop_count\":%" PRIu64 ",\"stop_cycles\":%" PRIu64 ",\"latency_upper_cycles\":%" PRIu64,
             s_cd_timing_stream_starts, t.records, t.dropped, t.data, t.exact, t.early, t.late, avg(t.late_sum, t.late),
             t.late_max, t.bins[0], t.bins[1], t.bins[2], t.bins[3], t.bins[4], t.armed, avg(t.arm_sum, t.armed),
             t.arm_max, t.raised, avg(t.raise_sum, t.raised), t.raise_max, t.raise_over, t.held, t.lost, t.refills,
             t.data && t.last_actual > t.first_scheduled ? t.last_actual - t.first_scheduled : 0,
             window, s_probe_count[CD_PROBE_READ_START], s_probe_cycles[CD_PROBE_READ_START],
             s_probe_count[CD_PROBE_PAUSE], s_probe_cycles[CD_PROBE_PAUSE], s_probe_count[CD_PROBE_SEEK],
             s_probe_cycles[CD_PROBE_SEEK], s_probe_count[CD_PROBE_MOTOR], s_probe_cycles[CD_PROBE_MOTOR],
             s_probe_count[CD_PROBE_STOP], s_probe_cycles[CD_PROBE_STOP], latency);
}

void cdrom_warm_route_stats_json(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    const CdromWarmState* w = &g_cd_warm;
    int32_t index = w->s_warm_route_active ? w->s_warm_route_active_index : -1;
    const CdromWarmRoute* r = (index >= 0 && index < w->s_warm_routes_count) ? &w->s_warm_routes[index]
                              : w->s_warm_routes_count > 0                    ? &w->s_warm_routes[0]
                                                                              : 0;
    snprintf(buffer, (size_t)size,
             "\"configured\":%d,\"enabled\":%d,\"armed\":%d,\"active\":%d,\"routes\":%d,\"active_route\":%d,"
             "\"arm_lba\":%d,\"route_entries\":%d,\"next_entry\":%d,\"rate\":%d,\"matches\":%" PRIu64
             ",\"mismatches\":%" PRIu64 ",\"sectors\":%" PRIu64 ",\"consumer_waits\":%" PRIu64
             ",\"consumer_wait_cycles\":%" PRIu64,
             w->s_warm_route_configured, w->s_warm_route_enabled, w->s_warm_route_armed, w->s_warm_route_active,
             w->s_warm_routes_count, index, r ? r->arm_lba : -1, r ? r->count : 0, w->s_warm_route_next,
             r ? r->rate : 0, w->s_warm_route_matches, w->s_warm_route_mismatches, w->s_warm_route_sectors,
             w->s_warm_route_consumer_waits, w->s_warm_route_consumer_wait_cycles);
}

/* ---- Netplay bisect log ----------------------------------------------------------------------- */

static void hex_list(char* out, size_t size, const uint8_t* bytes, int32_t count) {
    if (count <= 0 || !bytes) {
        snprintf(out, size, "-");
        return;
    }
    size_t used = 0;
    out[0] = '\0';
    for (int32_t i = 0; i < count && i < 16 && used <= 48; ++i) {
        int w = snprintf(out + used, size - used, i ? ",%02x" : "%02x", bytes[i]);
        if (w < 0 || (size_t)w >= size - used) break;
        used += (size_t)w;
    }
}

void cd_bisect_line(const char* word, uint8_t command, const uint8_t* params, int32_t count) {
    if (!bisect_active()) return;
    char ptext[64], rtext[64];
    hex_list(ptext, sizeof ptext, params, count);
    hex_list(rtext, sizeof rtext, g_cd.response_fifo, g_cd.response_count > 16 ? 16 : g_cd.response_count);
    int tracks = 0, td_lba = -1;
    if (command == 0x13 && g_cd_image) tracks = iso_cdda_track_count(g_cd_image);
    if (command == 0x14 && g_cd_image) {
        uint8_t t = count > 0 && params ? params[0] : 0;
        td_lba = (int)(t == 0 || t == 0xAA ? iso_cdda_sector_count(g_cd_image)
                                           : iso_cdda_track_start_lba(g_cd_image, (t >> 4) * 10 + (t & 15)));
    }
    fprintf(stderr,
            "tamarind: rb cd-cmd %s sim=%u cyc=%llu csv=%u cmd=%02x n=%d params=%s stat=%02x rn=%d resp=%s irq_f=%02x "
            "mode=%02x reading=%d pend=%d/%d pend_cmd=%02x seek=%02d:%02d:%02d lba=%d rMSF=%02d:%02d:%02d tracks=%d "
            "td_lba=%d resim=%d\n",
            word, s_hooks.netplay_sim_tick ? s_hooks.netplay_sim_tick() : 0u, (unsigned long long)cd_now(),
            interrupts_get_cycles_since_vblank(), command, (int)count, ptext, g_cd.stat_reg, (int)g_cd.response_count,
            rtext, g_cd.irq_flag, g_cd.mode_reg, (int)g_cd.reading, (int)g_cd.pending.active, (int)pending_cycles(),
            g_cd.pending.cmd, g_cd.seek_min, g_cd.seek_sec, g_cd.seek_sect, (int)g_cd.s_setloc_lba,
            (int)g_cd.read_min, (int)g_cd.read_sec, (int)g_cd.read_sect, tracks, td_lba,
            s_hooks.netplay_is_resimulating ? s_hooks.netplay_is_resimulating() : 0);
}

void cd_bisect_read_start(int32_t first_delay) {
    read_switches();
    if (!s_rb_bisect) return;
    fprintf(stderr,
            "tamarind: rb cd-bisect ReadN-arm cyc=%llu csv=%u rd0=%d mode=%02x div=%d cmd=%02x lba=%d "
            "seek=%02d:%02d:%02d irq_f=%02x present_d=%d\n",
            (unsigned long long)cd_now(), interrupts_get_cycles_since_vblank(), (int)first_delay, g_cd.mode_reg,
            (int)g_disc_speed_divisor, g_cd.read_cmd, (int)cd_msf_to_lba(g_cd.read_min, g_cd.read_sec, g_cd.read_sect),
            (int)g_cd.read_min, (int)g_cd.read_sec, (int)g_cd.read_sect, g_cd.irq_flag,
            (int)(g_cd.cdrom_irq_present_due ? cd_until(g_cd.cdrom_irq_present_due) : 0));
}
