#include "host/media/disc_tray.h"

#include "psx_cycles.h"
#include "runtime/cdrom/cdrom.h"
#include "state/host_frame_state.h"
#include "state/session_services.h"
#include "state/state_hooks.h"

#include <cstring>

namespace {

PsxDiscTrayLogEntry s_log[PSX_DISC_TRAY_LOG_ENTRIES];
uint64_t s_log_total = 0;
int s_episode_disc = 0;
bool s_attempted = false;
PsxDiscTrayHook s_hook = nullptr;
void* s_hook_ctx = nullptr;

int roster_count() {
    const int n = cdrom_disc_roster_count();
    return n >= 2 ? n : 0;
}

void log_entry(int origin, int requested, int before, int after, int result, int dropped) {
    PsxDiscTrayLogEntry& e = s_log[s_log_total % PSX_DISC_TRAY_LOG_ENTRIES];
    e.seq = s_log_total;
    e.cycle = psx_cycle_count;
    e.origin = origin;
    e.requested = requested;
    e.before = before;
    e.after = after;
    e.result = result;
    e.rewind_dropped = dropped;
    ++s_log_total;
}

}  // namespace

extern "C" {

int psx_disc_tray_disc_count(void) { return roster_count(); }

int psx_disc_tray_mounted_disc(void) { return roster_count() ? cdrom_disc_selected() : 0; }

const char* psx_disc_tray_disc_path(int index) {
    const int n = roster_count();
    if (!n || index < 1 || index > n) return nullptr;
    return cdrom_disc_roster_path(index);
}

int psx_disc_tray_cycle(int disc, int origin) {
    const int count = roster_count();
    int result = PSX_DISC_TRAY_OK;
    int dropped = 0;
    int before = 0;
    if (count == 0) {
        if (disc != 0) result = PSX_DISC_TRAY_NO_ROSTER;
        else if (psx_netplay_active()) result = PSX_DISC_TRAY_NETPLAY;
        else debug_force_cd_reinsert();
        log_entry(origin, disc, 0, 0, result, 0);
        return result;
    }
    before = cdrom_disc_selected();
    if (disc < 0 || disc > count) {
        result = PSX_DISC_TRAY_OUT_OF_RANGE;
    } else if (psx_netplay_active()) {
        result = PSX_DISC_TRAY_NETPLAY;
    } else if (disc == 0) {
        debug_force_cd_reinsert();
    } else if (!cdrom_disc_select(disc)) {
        dropped = psx_rewind_discard_history();
        result = PSX_DISC_TRAY_OPEN_FAILED;
    } else if (disc == before) {
        psx_savestate_menu_note_slots_changed();
    } else {
        dropped = psx_rewind_discard_history();
        psx_savestate_menu_note_slots_changed();
        if (s_hook) s_hook(s_hook_ctx, disc, cdrom_disc_roster_path(disc));
    }
    log_entry(origin, disc, before, cdrom_disc_selected(), result, dropped);
    return result;
}

int psx_disc_tray_auto_poll(int disc, int enabled) {
    if (disc != s_episode_disc) {
        s_episode_disc = disc;
        s_attempted = false;
    }
    if (disc <= 0 || !enabled || s_attempted) return -1;
    if (roster_count() > 1 && cdrom_disc_selected() == disc) return -1;
    s_attempted = true;
    return psx_disc_tray_cycle(disc, PSX_DISC_TRAY_ORIGIN_AUTO);
}

void psx_disc_tray_set_host_hook(PsxDiscTrayHook hook, void* context) {
    s_hook = hook;
    s_hook_ctx = hook ? context : nullptr;
}

void psx_disc_tray_reset_session(void) {
    s_attempted = false;
    s_episode_disc = 0;
}

uint64_t psx_disc_tray_log(const PsxDiscTrayLogEntry** ring_out) {
    if (ring_out) *ring_out = s_log;
    return s_log_total;
}

const char* psx_disc_tray_result_name(int code) {
    static const char* const kNames[] = {"ok", "no_roster", "out_of_range", "netplay", "open_failed"};
    return code >= 0 && code < 5 ? kNames[code] : "unknown";
}

const char* psx_disc_tray_origin_name(int code) {
    static const char* const kNames[] = {"unknown", "menu", "hotkey_reinsert", "debug_select",
                                         "debug_reinsert", "debug_menu", "auto"};
    return code >= 0 && code < 7 ? kNames[code] : "unknown";
}

void psx_disc_tray_reset(void) {
    std::memset(s_log, 0, sizeof s_log);
    s_log_total = 0;
    s_episode_disc = 0;
    s_attempted = false;
    s_hook = nullptr;
    s_hook_ctx = nullptr;
}

}  // extern "C"
