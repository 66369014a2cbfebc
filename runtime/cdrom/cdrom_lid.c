/* The lid and the multi-disc roster: opening the lid reports INT5 (0x11,
 * 0x08), the drive stays empty for two seconds of guest time, then the lid
 * closes onto whatever image is mounted. Disc changes go through the roster;
 * a state restore can switch discs with a way back. */
#include <stdio.h>
#include <string.h>

#include "runtime/cdrom/cdrom_internal.h"
#include "runtime/disc/disc_image.h"
#include "runtime/spu/spu.h"

enum { ROSTER_MAX = 8, ROSTER_PATH = 1024 };

static char s_disc_roster[ROSTER_MAX][ROSTER_PATH];
static int32_t s_disc_roster_count;
static int32_t s_disc_selected;
static uint32_t s_disc_scope_tokens[ROSTER_MAX];
static int32_t s_disc_scope_token_count;
static int32_t s_restore_open;
static int32_t s_restore_index;
static void* s_restore_previous;
static int32_t s_restore_previous_selected;
static char s_restore_previous_path[ROSTER_PATH];
static char s_mounted_path[ROSTER_PATH];

static void note_mount(const char* path) {
    snprintf(s_mounted_path, sizeof s_mounted_path, "%s", path ? path : "");
    cd_image_mounted(path);
}

void cd_lid_reset(void) {
    memset(&g_cd.s_lid, 0, sizeof g_cd.s_lid);
    g_cd.s_lid_irq_pending = 0;
}

void cd_roster_reset(void) {
    if (s_restore_open) iso_close(s_restore_previous);
    memset(s_disc_roster, 0, sizeof s_disc_roster);
    s_disc_roster_count = s_disc_selected = 0;
    memset(s_disc_scope_tokens, 0, sizeof s_disc_scope_tokens);
    s_disc_scope_token_count = 0;
    s_restore_open = s_restore_index = s_restore_previous_selected = 0;
    s_restore_previous = 0;
    s_restore_previous_path[0] = s_mounted_path[0] = '\0';
}

void cd_deliver_lid_irq(void) {
    g_cd.s_lid_irq_pending = 0;
    g_cd.stat_reg = 0x11;
    cd_respond2(0x11, 0x08, CD_INT_ERROR);
    present_cdrom_irq();
}

void begin_tray_open_cycle(void) {
    cd_host_enter();
    cd_stop_reading();
    cd_stop_audio();
    cd_xa_forget();
    spu_cd_audio_reset();
    g_cd.stat_reg = 0x11;
    g_cd.s_lid.close_cycle = cd_now() + CD_LID_OPEN_CYCLES;
    g_cd.s_lid.open = 1;
    g_cd.s_lid.shell_open_latch = 1;
    g_cd.s_lid_irq_pending = 1;
    if (g_cd.irq_flag == 0) cd_deliver_lid_irq();
    trace_cdrom('O', 0, CD_LID_OPEN_CYCLES, 0);
    cd_reschedule();
}

void debug_force_cd_reinsert(void) { begin_tray_open_cycle(); }

void process_lid_state(void) {
    if (g_cd.s_lid_irq_pending && g_cd.irq_flag == 0) cd_deliver_lid_irq();
    if (g_cd.s_lid.open && g_cd.s_lid.close_cycle && cd_now() >= g_cd.s_lid.close_cycle) {
        g_cd.s_lid.open = 0;
        g_cd.s_lid.close_cycle = 0;
        g_cd.stat_reg = (uint8_t)((g_cd.stat_reg & 0x1E) | (g_cd_image ? 0x12 : 0x10));
        trace_cdrom('w', 0, g_cd_image ? 1u : 0u, 0);
    }
}

void cdrom_disc_roster_set(const char* const* paths, int count, int selected) {
    s_disc_roster_count = 0;
    s_disc_selected = 0;
    if (!paths || count <= 0) return;
    int n = count < ROSTER_MAX ? count : ROSTER_MAX;
    for (int i = 0; i < n; ++i) {
        const char* p = paths[i];
        if (!p || strlen(p) >= ROSTER_PATH) continue;
        memcpy(s_disc_roster[s_disc_roster_count], p, strlen(p) + 1);
        s_disc_roster_count++;
    }
    if (selected > 0 && selected <= s_disc_roster_count) s_disc_selected = selected;
}

int cdrom_disc_roster_count(void) { return s_disc_roster_count; }

const char* cdrom_disc_roster_path(int n) {
    return (n < 1 || n > s_disc_roster_count) ? 0 : s_disc_roster[n - 1];
}

int cdrom_disc_selected(void) { return s_disc_selected; }

void cdrom_disc_scope_tokens_set(const uint32_t* tokens, int n) {
    s_disc_scope_token_count = 0;
    if (!tokens || n <= 0) return;
    s_disc_scope_token_count = n < ROSTER_MAX ? n : ROSTER_MAX;
    memcpy(s_disc_scope_tokens, tokens, sizeof(uint32_t) * (size_t)s_disc_scope_token_count);
}

static int roster_entry_ok(int n) { return n >= 1 && n <= s_disc_roster_count && s_disc_roster[n - 1][0] != '\0'; }

static void set_scope(int n) {
    int scope = s_disc_roster_count >= 2 ? n : 0;
    if (s_disc_scope_token_count >= n && s_disc_scope_tokens[n - 1] >= 1) scope = (int)s_disc_scope_tokens[n - 1];
    cd_set_disc_scope(scope);
}

int cdrom_disc_select(int n) {
    if (!roster_entry_ok(n)) return 0;
    begin_tray_open_cycle();
    iso_close(g_cd_image);
    g_cd_image = iso_open(s_disc_roster[n - 1]);
    if (!g_cd_image) {
        s_disc_selected = 0;
        note_mount(0);
        return 0;
    }
    note_mount(s_disc_roster[n - 1]);
    g_cd.request_reg &= 0x7F;
    g_cd.s_stream_generation++;
    cd_ring_clear();
    g_cd.last_sector_lba = -1;
    g_cd.last_sector_header_stale = 0;
    g_cd.last_sector_size = 0;
    g_cd.s_setloc_lba = -1;
    cd_warm_route_end();
    s_disc_selected = n;
    set_scope(n);
    trace_cdrom('M', (uint32_t)n, 1, 0);
    return 1;
}

int cdrom_disc_restore_begin(int n) {
    if (!roster_entry_ok(n) || s_restore_open) return 0;
    void* image = iso_open(s_disc_roster[n - 1]);
    if (!image) return 0;
    s_restore_previous = g_cd_image;
    s_restore_previous_selected = s_disc_selected;
    memcpy(s_restore_previous_path, s_mounted_path, sizeof s_restore_previous_path);
    g_cd_image = image;
    note_mount(s_disc_roster[n - 1]);
    s_restore_open = 1;
    s_restore_index = n;
    return 1;
}

void cdrom_disc_restore_end(int commit) {
    if (!s_restore_open) return;
    s_restore_open = 0;
    if (commit) {
        iso_close(s_restore_previous);
        s_restore_previous = 0;
        cd_warm_route_end();
        s_disc_selected = s_restore_index;
        trace_cdrom('M', (uint32_t)s_restore_index, 2, 0);
    } else {
        iso_close(g_cd_image);
        g_cd_image = s_restore_previous;
        s_restore_previous = 0;
        s_disc_selected = s_restore_previous_selected;
        char path[ROSTER_PATH];
        memcpy(path, s_restore_previous_path, sizeof path);
        note_mount(path[0] ? path : 0);
    }
}

uint32_t cdrom_mounted_sector_count(void) { return g_cd_image ? iso_sector_count(g_cd_image) : 0; }
int cdrom_mounted_track_count(void) { return g_cd_image ? iso_track_count(g_cd_image) : 0; }

void cd_note_init_mount(const char* path) { note_mount(path); }

const char* cdrom_mounted_path(void) { return s_mounted_path; }
