#include "host/frame/host_mod_settings.h"

#include "debug/guest_tty.h"
#include "host/frame/frame_turbo.h"
#include "host/frame/present_cadence.h"
#include "state/host_frame_state.h"

#include <cstdio>

extern const char* g_active_config_path;

int g_auto_skip_fmv = 0;
int32_t g_mod_load_wall_multiplier = -1;
int32_t g_mod_load_release_frames = -1;
int32_t g_mod_disc_speed_divisor = -1;
int32_t g_mod_disc_instant_rate = -1;
PsxModOwnedBaseline g_mod_owned_baseline = {};

void psx_mod_owned_baseline_capture(void) {
    g_mod_owned_baseline.vsync = g_video_vsync;
    g_mod_owned_baseline.interpolation_fps = g_frame_interpolation_fps;
    g_mod_owned_baseline.auto_skip_fmv = g_auto_skip_fmv;
    g_mod_owned_baseline.guest_frame_period_ms = g_guest_frame_period_ms;
    g_mod_owned_baseline.frame_period_ms = g_frame_period_ms;
    g_mod_owned_baseline.valid = 1;
}

int psx_mod_set_rewind_blocked(int blocked) { return psx_rewind_set_title_blocked(blocked); }

void psx_mod_set_savestate_blocked(int blocked) { savestate_set_title_blocked(blocked); }

int psx_mod_set_auto_skip_fmv(int value) {
    if (value < 0 || value > 1) {
        std::fprintf(stderr, "tamarind: mod rejected invalid auto-skip-FMV value %d\n", value);
        return 0;
    }
    g_auto_skip_fmv = value;
    std::printf("tamarind: mod %s automatic FMV skipping\n", value ? "enabled" : "disabled");
    return 1;
}

int psx_mod_set_load_acceleration(unsigned multiplier, unsigned release_frames) {
    if (multiplier > 1024 || release_frames > 60) {
        std::fprintf(stderr, "tamarind: mod rejected load acceleration (multiplier %u, release frames %u)\n", multiplier,
                     release_frames);
        return 0;
    }
    g_mod_load_wall_multiplier = static_cast<int32_t>(multiplier);
    g_mod_load_release_frames = static_cast<int32_t>(release_frames);
    return 1;
}

int psx_mod_set_disc_speed(unsigned divisor, unsigned instant_budget) {
    if (divisor >= 1 && divisor <= 1024) {
        g_mod_disc_speed_divisor = static_cast<int32_t>(divisor);
        g_mod_disc_instant_rate = -1;
        return 1;
    }
    if (divisor == 0 && instant_budget >= 1 && instant_budget <= 256) {
        g_mod_disc_instant_rate = static_cast<int32_t>(instant_budget);
        g_mod_disc_speed_divisor = 0;
        return 1;
    }
    std::fprintf(stderr, "tamarind: mod rejected disc speed (divisor %u, instant budget %u)\n", divisor, instant_budget);
    return 0;
}

void debug_get_fmv_config(int* auto_skip, int* total_table, int* movie_id, int* no_xa_hold, const char** config_path) {
    if (auto_skip) *auto_skip = g_auto_skip_fmv;
    if (total_table) *total_table = static_cast<int>(g_fmv_skip_total_table);
    if (movie_id) *movie_id = static_cast<int>(g_fmv_skip_movie_id);
    if (no_xa_hold) *no_xa_hold = g_fmv_skip_no_xa_hold;
    if (config_path) *config_path = g_active_config_path ? g_active_config_path : "(null)";
}

void host_mod_settings_reset(void) {
    g_auto_skip_fmv = 0;
    g_mod_load_wall_multiplier = g_mod_load_release_frames = -1;
    g_mod_disc_speed_divisor = -1;
    g_mod_disc_instant_rate = -1;
    g_mod_owned_baseline = PsxModOwnedBaseline{};
    psx_guest_tty_reset();
}
